/*
 * Builds, cuts and looks up the text names of nodes, working only on the arguments passed in.
 */
#include "framework/portable/node_names.h"

#include "framework/portable/ascii_text.h"

namespace node_names {

std::string AfterFirstDoubleBang(const std::string& name) {
  // Only the first mark counts: "a!!b!!c" gives "b!!c", and a name without a mark comes back
  // whole.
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
    // With names that differ only in case, the lowest index wins.
    if (EqualsNoCase(physicalNames[i], wanted)) return i;
  }
  return kNotFound;
}

}  // namespace node_names
