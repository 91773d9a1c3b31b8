// A test prefix laid out for the registration program: the Configuration Server stand-in
// registered (unless a test wants none), the IVI driver type library registered, and a
// master store of the test's own holding other entries. The program runs in the test's
// process through its library, or as the built program in a process of its own.
#pragma once

#include <windows.h>

#include <memory>
#include <set>
#include <string>

#include "registration/dispatch_object.h"
#include "registration/portable/exit_code.h"
#include "registration/portable/registration_command.h"
#include "tests/wine/ivi_config_server/standin_fixture.h"

namespace qorb::test {

// The store's objects as the registration program reaches them, by which every test of
// it reads the store.
using registration::Action;
using registration::Arguments;
using registration::DispatchArgument;
using registration::DispatchObject;
using registration::TextOf;

// What a run of the program gave.
struct RegistrationRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The store's other entries, and a session of the driver's module with its logical name.
extern const char kOtherEntries[];
extern const char kModuleWithSession[];

class RegistrationFixture {
 public:
  explicit RegistrationFixture(bool withServer = true);
  ~RegistrationFixture();
  RegistrationFixture(const RegistrationFixture&) = delete;
  RegistrationFixture& operator=(const RegistrationFixture&) = delete;

  // Unregisters the Configuration Server stand-in, as an uninstall of the IVI Shared
  // Components before the driver's does.
  void DropServer() { standIn_.reset(); }

  // Sets up; false (with the reason in `why`) when the prefix could not be laid out.
  bool Ready(std::string* why) const;

  // Writes the master store file and names it as the master location.
  std::wstring WriteMasterStore(const std::string& contents);
  void NameMasterStore(const std::wstring& path) { locations_.SetMaster(path); }
  std::string MasterStoreText() const;

  RegistrationRun RunLibrary(registration::Action action, const std::wstring& dll = L"") const;
  RegistrationRun RunProgram(const std::wstring& arguments) const;

  // The master store as a fresh store object reads it.
  registration::DispatchObject ReadStore() const;

  static std::wstring DriverDll();
  static std::wstring ProgramPath();
  // A copy of the driver DLL (with the DLL it imports) in the test's folder, to be deleted
  // or damaged; empty when it could not be made.
  std::wstring CopyDriver() const;
  // The built program run with `command` on the DLL at `dll`.
  RegistrationRun RunProgramOn(const wchar_t* command, const std::wstring& dll) const {
    return RunProgram(std::wstring(command) + L" \"" + dll + L"\"");
  }
  std::wstring Scratch(const std::wstring& name) const { return folder_.PathOf(name); }

 private:
  HRESULT comResult_;
  std::unique_ptr<StandInRegistration> standIn_;
  HMODULE typeLibDll_ = nullptr;
  std::string typeLibLoadFailure_;
  HRESULT typeLibResult_ = E_FAIL;
  StoreLocations locations_;
  StoreFolder folder_;
  std::wstring master_;
};

// Whether the driver's COM class is registered now.
bool DriverClassRegistered();
// The file the driver class's InprocServer32 key names; empty without one.
std::wstring DriverClassServer();
// Every key and value of the driver's registration below HKLM\Software\Classes, in both
// registry views: its classes, ProgIDs, AppID, type library and interfaces. Empty when
// none is left.
std::set<std::string> DriverRegistryLines();

// A number the store hands out, as a long.
long LongOf(const ComVariant& value);
// The driver's software module in the store.
registration::DispatchObject DriverModule(const registration::DispatchObject& store);
// The session a session or logical name resolves to, as the driver resolves it.
registration::DispatchObject SessionOf(const registration::DispatchObject& store, const wchar_t* name);
// Count of a collection of `store` (SoftwareModules, PublishedAPIs, DriverSessions, ...).
long CountOf(const registration::DispatchObject& store, const wchar_t* collection);
// Whether the store's collection holds an item by that name.
bool Holds(const registration::DispatchObject& store, const wchar_t* collection, const std::wstring& name);

}  // namespace qorb::test
