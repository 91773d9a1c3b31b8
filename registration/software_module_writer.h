// Changes the driver's entries of a master store in memory, through the server's
// published API alone: adds the software module (a module of the same name goes first,
// the global IviDriver published APIs are added where missing and then referenced) or
// removes it (and only it: sessions, assets, logical names and published APIs stay).
#pragma once

#include <string>

#include "registration/master_store.h"
#include "registration/portable/module_values.h"
#include "registration/server_classes.h"

namespace registration {

class SoftwareModuleWriter {
 public:
  explicit SoftwareModuleWriter(const MasterStore& store) : store_(store) {}

  // Throws RegistrationFailure (exit code 6) for every failure of the server.
  void Add(const ModuleValues& values) const;
  // False when the store holds no module of that name (the store is then unchanged).
  bool Remove(const std::wstring& name) const;

 private:
  void AddGlobalApi(const ServerClasses& classes, const ModuleValues& values, const wchar_t* type) const;
  void ReferenceApi(const DispatchObject& module, const ModuleValues& values, const wchar_t* type) const;
  DispatchObject NewModule(const ServerClasses& classes, const ModuleValues& values) const;

  const MasterStore& store_;
};

}  // namespace registration
