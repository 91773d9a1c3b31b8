/*
 * Builds JSON text in out_, with need_comma_ alone deciding the commas. Separate runs before each
 * key, value and opening bracket, and Key clears the flag so that its value follows without a
 * comma. Nesting is not checked: the caller must pair the brackets and name each value inside an
 * object.
 */
#include "help/typelib_describe/json_writer.h"

#include <cstdio>

namespace qorb::help {

void JsonWriter::Separate() {
  if (need_comma_) out_ += ',';
  need_comma_ = true;
}

void JsonWriter::Open(char bracket) {
  Separate();
  out_ += bracket;
  need_comma_ = false;
}

void JsonWriter::Close(char bracket) {
  out_ += bracket;
  // Set even after an empty container, which is itself a value the next one must be separated
  // from.
  need_comma_ = true;
}

void JsonWriter::BeginObject() { Open('{'); }
void JsonWriter::EndObject() { Close('}'); }
void JsonWriter::BeginArray() { Open('['); }
void JsonWriter::EndArray() { Close(']'); }

// The name is written without escaping, so it must not contain quotes or backslashes.
void JsonWriter::Key(const char* name) {
  Separate();
  out_ += '"';
  out_ += name;
  out_ += "\":";
  need_comma_ = false;
}

// A null text is written as an empty string.
void JsonWriter::Text(const wchar_t* text) {
  Separate();
  out_ += '"';
  for (; text && *text; ++text) {
    const wchar_t c = *text;
    if (c == L'"' || c == L'\\') {
      out_ += '\\';
      out_ += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out_ += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c) & 0xFFFFu);
      out_ += escaped;
    }
  }
  out_ += '"';
}

void JsonWriter::Number(long long value) {
  Separate();
  out_ += std::to_string(value);
}

void JsonWriter::Boolean(bool value) {
  Separate();
  out_ += value ? "true" : "false";
}

}  // namespace qorb::help
