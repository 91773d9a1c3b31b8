/*
 * Writes nested XML elements into one text buffer and, while listening, copies chosen pieces into
 * a second. A start tag stays open after its name so that attributes can follow; the next child or
 * the element's end closes it. The stack supplies the end tag's name, depth and form, so elements
 * must end in the reverse order of their beginning.
 */
#include "framework/portable/trace_record_builder.h"

#include <utility>

#include "framework/portable/xml_text.h"

void TraceRecordBuilder::Emit(std::string_view text, bool toListeners) {
  text_.append(text);
  if (toListeners && listening_) listenerText_.append(text);
}

void TraceRecordBuilder::EmitIndent(int depth, bool toListeners) {
  for (int i = 0; i < depth; ++i) Emit("\t", toListeners);
}

void TraceRecordBuilder::PrepareForChild(bool toListeners) {
  if (!startTagPending_) return;
  Emit(">\r\n", toListeners);
  if (!stack_.empty()) stack_.back().hasChildren = true;
  startTagPending_ = false;
}

void TraceRecordBuilder::BeginElement(std::string_view name, bool toListeners) {
  // Must come before the push: it marks the top of the stack, still the parent, as having
  // children.
  PrepareForChild(toListeners);
  const int depth = baseDepth_ + OpenElements();
  stack_.push_back(Element{std::string(name), false});
  startTagPending_ = true;
  EmitIndent(depth, toListeners);
  Emit("<", toListeners);
  Emit(name, toListeners);
}

void TraceRecordBuilder::WriteAttribute(std::string_view name, std::string_view value) {
  if (!startTagPending_) return;
  std::string text;
  text.reserve(name.size() + value.size() + 4);
  text += ' ';
  text.append(name);
  text += "=\"";
  AppendXmlAttributeValue(text, value);
  text += '"';
  Emit(text, true);
}

// Changes only the stack: no closing text is written and startTagPending_ stays as it was.
bool TraceRecordBuilder::PopElement(std::string* name, bool* hadChildren) {
  if (stack_.empty()) return false;
  if (name) *name = std::move(stack_.back().name);
  if (hadChildren) *hadChildren = stack_.back().hasChildren;
  stack_.pop_back();
  return true;
}

void TraceRecordBuilder::EndElement(bool toListeners) {
  std::string name;
  bool hadChildren = false;
  if (!PopElement(&name, &hadChildren)) return;
  if (hadChildren) {
    // The element is already popped, so this depth equals the one its start tag had.
    EmitIndent(baseDepth_ + OpenElements(), toListeners);
    Emit("</", toListeners);
    Emit(name, toListeners);
    Emit(">\r\n", toListeners);
  } else {
    Emit("/>\r\n", toListeners);
  }
  // After "/>" the tag is no longer open; left set, the flag would let a later attribute land
  // behind it.
  startTagPending_ = false;
}

std::string TraceRecordBuilder::TakeText() {
  std::string text;
  text.swap(text_);
  return text;
}

std::string TraceRecordBuilder::TakeListenerText() {
  std::string text;
  // Drops indentation or a parent's ">" collected before the first tag. Without any "<" the result
  // is empty, yet the buffer is still cleared.
  const std::size_t first = listenerText_.find('<');
  if (first != std::string::npos) text = listenerText_.substr(first);
  listenerText_.clear();
  return text;
}
