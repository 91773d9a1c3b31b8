// The element layout of the XML trace file, built as text: one builder per record in
// progress (and one for the file's root element). Each start tag begins on a new line after
// one tab per enclosing element; an element without children closes with "/>", one with
// children gets an end tag on a line of its own at the same indentation.
//
// Text for the listeners is collected beside the file text, only while listening is on and
// only for the elements sent to them; attributes go to the listeners whenever listening is on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TraceRecordBuilder {
 public:
  // baseDepth: the elements already open around this builder's first element.
  explicit TraceRecordBuilder(int baseDepth = 0) : baseDepth_(baseDepth) {}

  void SetListening(bool on) { listening_ = on; }
  bool IsListening() const { return listening_; }

  void BeginElement(std::string_view name, bool toListeners);
  // Written only while a start tag is open; the value is escaped (UTF-8 in).
  void WriteAttribute(std::string_view name, std::string_view value);
  void EndElement(bool toListeners);
  // Removes the newest element from the stack; false (and nothing done) when it is empty.
  bool PopElement(std::string* name = nullptr, bool* hadChildren = nullptr);
  // Closes a pending start tag because a child follows that this builder does not write
  // itself (a record appended under the root element).
  void PrepareForChild(bool toListeners);

  int OpenElements() const { return static_cast<int>(stack_.size()); }
  bool IsStartTagPending() const { return startTagPending_; }

  // The file text written since the last take; the builder keeps its element stack.
  std::string TakeText();
  const std::string& Text() const { return text_; }
  // The listener text from its first "<" to its end, then emptied.
  std::string TakeListenerText();

 private:
  struct Element {
    std::string name;
    bool hasChildren;
  };
  void Emit(std::string_view text, bool toListeners);
  void EmitIndent(int depth, bool toListeners);

  int baseDepth_;
  bool listening_ = false;
  bool startTagPending_ = false;
  std::vector<Element> stack_;
  std::string text_;
  std::string listenerText_;
};
