// Changes the driver's entries of a master store in memory, through the server's
// published API alone. Entries are found by walking their collection (Count, Item by
// position) and comparing their key fields, so no particular error code of a server is
// relied on.
//   Write: the module of the driver's name is changed in place where the store has one
//     (its properties set, its IviDriver published-API references brought to the driver's),
//     so that the driver sessions that hold it keep it, and what the user added to it (its
//     physical names, other published APIs) stays; a module is added only where there is
//     none. The global IviDriver published APIs are added where missing.
//   Remove: every driver session that holds the module is set to none (the session and
//     its other settings stay), then the module is removed; published APIs, hardware
//     assets and logical names stay.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "registration/master_store.h"
#include "registration/portable/module_values.h"
#include "registration/server_classes.h"

namespace registration {

class SoftwareModuleWriter {
 public:
  explicit SoftwareModuleWriter(const MasterStore& store) : store_(store) {}

  // True when a module was there and was changed in place; false when one was added.
  // Throws RegistrationFailure (exit code 6) for every failure of the server.
  bool Write(const ModuleValues& values) const;

  // False when the store holds no module of that name (the store is then unchanged).
  // `released` receives the names of the driver sessions set to none.
  bool Remove(const std::wstring& name, std::vector<std::wstring>* released) const;

 private:
  // The server's classes, found when a new object is first needed.
  using ClassSource = std::function<const ServerClasses&()>;
  void AddGlobalApiIfMissing(const ClassSource& classes, const ModuleValues& values, const wchar_t* type) const;
  void MatchApiReferences(const DispatchObject& module, const ModuleValues& values) const;
  void SetTexts(const DispatchObject& module, const ModuleValues& values, bool withName) const;
  DispatchObject AddModule(const ServerClasses& classes, const ModuleValues& values) const;
  void ReleaseFromSessions(const std::wstring& name, std::vector<std::wstring>* released) const;

  const MasterStore& store_;
};

}  // namespace registration
