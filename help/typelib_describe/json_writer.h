// Writes one JSON document as text, value by value: objects and arrays are opened and
// closed by the caller, commas and escapes are the writer's. Texts are written with
// every character outside printable ASCII escaped, so the output is plain ASCII.
#pragma once

#include <string>

namespace qorb::help {

class JsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The name of the next value inside an object.
  void Key(const char* name);
  void Text(const wchar_t* text);
  void Number(long long value);
  void Boolean(bool value);

  const std::string& str() const { return out_; }

 private:
  void Separate();
  void Open(char bracket);
  void Close(char bracket);

  std::string out_;
  bool need_comma_ = false;
};

}  // namespace qorb::help
