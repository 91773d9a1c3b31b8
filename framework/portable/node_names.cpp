#include "framework/portable/node_names.h"

namespace node_names {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string TrimBlanks(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string ToLower(const std::string& text) {
  std::string result = text;
  for (char& c : result) c = LowerAscii(c);
  return result;
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::string AfterFirstDoubleBang(const std::string& name) {
  const std::size_t at = name.find("!!");
  return at == std::string::npos ? name : name.substr(at + 2);
}

std::string InstanceNameKey(const std::string& repCapName, const std::string& physicalName) {
  return repCapName + "!!" + physicalName;
}

std::string FullName(const std::string& parentFullName, const std::string& className,
                     const std::string& name) {
  std::string result = parentFullName;
  if (!result.empty()) result += '.';
  result += className;
  result += '[';
  result += name;
  result += ']';
  return result;
}

std::size_t FindIgnoreCase(const std::vector<std::string>& physicalNames, const std::string& wanted) {
  for (std::size_t i = 0; i < physicalNames.size(); ++i) {
    if (EqualsIgnoreCase(physicalNames[i], wanted)) return i;
  }
  return kNotFound;
}

}  // namespace node_names
