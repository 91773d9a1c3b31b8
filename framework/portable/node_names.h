// The text rules of the node tree: how repeated-capability names are trimmed, compared,
// mapped and shown. Names are narrow texts; case rules apply to ASCII letters only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace node_names {

// A mapped physical name may carry the path of its parents ("parent!!name"): only the
// text after the first "!!" names the instance itself.
std::string AfterFirstDoubleBang(const std::string& name);

// The key of the instance-name map: repeated-capability name, "!!", physical name.
std::string InstanceNameKey(const std::string& repCapName, const std::string& physicalName);

// "<parent>.<class>[<name>]", or "<class>[<name>]" under a parent with no full name.
std::string FullName(const std::string& parentFullName, const std::string& className,
                     const std::string& name);

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// Position of the first physical name equal to the wanted one regardless of case.
std::size_t FindIgnoreCase(const std::vector<std::string>& physicalNames, const std::string& wanted);

}  // namespace node_names
