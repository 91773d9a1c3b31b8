// The identity of one COM method: a record made once per method and kept for the life
// of the module. Methods in progress are kept by the driver (CDriver) per calling thread;
// an error report anywhere below a method names that method and its interface.
#pragma once

#include <windows.h>

#include <string>

class CCallContext {
 public:
  // methodName carries its "get_"/"put_" prefix; the display name drops it.
  CCallContext(const IID& iid, const char* interfaceName, const char* methodName);

  const IID& GetIid() const { return iid_; }
  const std::string& GetInterfaceName() const { return interfaceName_; }
  const std::string& GetMethodName() const { return methodName_; }
  const std::string& GetDisplayName() const { return displayName_; }

 private:
  IID iid_;
  std::string interfaceName_;
  std::string methodName_;
  std::string displayName_;
};

class ICallContextProvider {
 public:
  // The calling thread's innermost method in progress; E_FAIL and null when none.
  virtual HRESULT GetCallContext(const CCallContext** context) = 0;

 protected:
  ~ICallContextProvider() = default;
};
