#include "framework/call_context.h"

#include <cstring>

namespace {

// "get_Cache" and "put_Cache" both show as "Cache"; the prefix is matched exactly.
std::string WithoutPropertyPrefix(const char* methodName) {
  if (std::strncmp(methodName, "get_", 4) == 0 || std::strncmp(methodName, "put_", 4) == 0) {
    return methodName + 4;
  }
  return methodName;
}

}  // namespace

CCallContext::CCallContext(const IID& iid, const char* interfaceName, const char* methodName)
    : iid_(iid),
      interfaceName_(interfaceName),
      methodName_(methodName),
      displayName_(interfaceName_ + "." + WithoutPropertyPrefix(methodName)) {}
