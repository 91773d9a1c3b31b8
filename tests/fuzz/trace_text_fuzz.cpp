// Arbitrary parameter texts through the trace file's text rules: whatever a caller passes
// as a value (any bytes, any UTF-16), the record built around it must parse as XML, and a
// value made only of characters XML can carry must read back exactly as it was passed.
//
// Input: a control byte (bit 0: the values are UTF-16, else UTF-8; bits 1-3: nesting), then
// the values separated by zero bytes (a zero pair in UTF-16).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/portable/trace_record_builder.h"
#include "framework/portable/xml_text.h"
#include "tests/xml/mini_xml.h"

namespace {

std::vector<std::string> SplitValues(const std::uint8_t* data, std::size_t size, bool utf16) {
  std::vector<std::string> values(1);
  if (!utf16) {
    for (std::size_t i = 0; i < size; ++i) {
      if (data[i] == 0) values.emplace_back();
      else values.back() += static_cast<char>(data[i]);
    }
    return values;
  }
  std::u16string unit;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0) {
      values.back() = Utf16ToUtf8(unit.data(), unit.size());
      values.emplace_back();
      unit.clear();
    } else {
      unit += c;
    }
  }
  values.back() = Utf16ToUtf8(unit.data(), unit.size());
  return values;
}

// True when escaping replaced nothing (a value that itself holds U+FFFD is not checked).
bool IsCarriable(const std::string& value) {
  return EscapeXmlAttributeValue(value).find("\xEF\xBF\xBD") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool utf16 = (data[0] & 1) != 0;
  const int nesting = (data[0] >> 1) & 7;
  const std::vector<std::string> values = SplitValues(data + 1, size - 1, utf16);

  TraceRecordBuilder root(0);
  root.BeginElement("TraceRecords", false);
  std::string file = "<?xml version=\"1.0\"?>\r\n" + root.TakeText();
  TraceRecordBuilder record(1);
  record.SetListening(true);
  for (int i = 0; i <= nesting; ++i) {
    record.BeginElement("Method", true);
    record.WriteAttribute("Name", values.front());
  }
  for (const std::string& value : values) {
    record.BeginElement("Parameter", true);
    record.WriteAttribute("Value", value);
    record.EndElement(true);
  }
  for (int i = 0; i <= nesting; ++i) record.EndElement(true);
  if (record.OpenElements() != 0) std::abort();
  const std::string listenerText = record.TakeListenerText();
  root.PrepareForChild(false);
  file += root.TakeText() + record.TakeText();
  root.EndElement(false);
  file += root.TakeText();

  mini_xml::Document document;
  std::string error;
  if (!mini_xml::Parse(file, &document, &error)) std::abort();
  mini_xml::Document fragment;
  if (!mini_xml::Parse(listenerText, &fragment, &error)) std::abort();

  // Walk down to the innermost Method, whose Parameter children hold the values in order.
  const mini_xml::Element* method = &document.root;
  for (int i = 0; i <= nesting; ++i) {
    if (method->children.empty()) std::abort();
    method = &method->children.front();
    if (method->name != "Method") std::abort();
  }
  if (method->children.size() != values.size()) std::abort();
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string* read = method->children[i].Attribute("Value");
    if (read == nullptr) std::abort();
    if (IsCarriable(values[i]) && *read != values[i]) std::abort();
  }
  return 0;
}
