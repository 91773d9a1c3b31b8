// The module object of QORBRTDSimulator.dll: its class objects (from the object map
// it is given), its lock count and its self-registration, on the COM module base:
// the application identifier with its registry script, and the choice of per-user
// registration that DllInstall makes.
//
// One static instance per process, built before DllMain runs (see TheModule()).
#pragma once

#include <windows.h>

#include "platform/com_support/com_module.h"

class CQORBRTDSimulatorModule : public ComModule {
 public:
  // The registry script of the application identifier; each class's own script is
  // named by its object map entry.
  static constexpr UINT kAppIdScript = 101;

  CQORBRTDSimulatorModule(const ComObjectMapEntry* objects, size_t count);

  // DllInstall: a command line "user" (any case, nothing after it) switches the
  // module to per-user registration for the rest of its life, any other leaves the
  // mode as it is. Install false unregisters; install true registers, and a failed
  // registration is undone by an unregistration whose own result is not looked at.
  HRESULT Install(BOOL install, const wchar_t* command_line);

  // The type library the module registers.
  const GUID& LibraryId() const { return library_id_; }

 private:
  const GUID library_id_;
};

// The DLL's module object, defined beside its object map.
CQORBRTDSimulatorModule& TheModule();
