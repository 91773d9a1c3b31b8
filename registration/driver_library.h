// The driver DLL as the registration program uses it: loaded from its full path (its
// folder first on the search path for the DLLs it loads), its values read from a driver
// object made by its own class object (no registration needed), and its COM server
// registered and unregistered by its own entry points. Every failure has exit code 5.
#pragma once

#include <windows.h>

#include <string>

#include "registration/driver_class_info.h"
#include "registration/portable/module_values.h"

namespace registration {

class DriverLibrary {
 public:
  explicit DriverLibrary(const std::wstring& path);
  ~DriverLibrary();
  DriverLibrary(const DriverLibrary&) = delete;
  DriverLibrary& operator=(const DriverLibrary&) = delete;

  // Reads the driver's values: those of its type library and of a driver object made by
  // its own class object; they must name this driver's prefix.
  const ModuleValues& ReadValues();
  // Whether the driver class (known once the values are read) is registered now.
  bool ClassRegistered() const;
  void Register() const;
  void Unregister() const;

 private:
  void CallEntry(const char* entry) const;

  std::wstring path_;
  HMODULE module_ = nullptr;
  DriverClassInfo classInfo_;
  ModuleValues values_;
};

}  // namespace registration
