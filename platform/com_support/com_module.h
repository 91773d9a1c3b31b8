// The base of a COM server's module object: one static instance per DLL, built before
// DllMain runs. It holds the object map and the class factories made from it, answers
// DllGetClassObject and DllCanUnloadNow, and runs the server's registration. The lock
// count it reads is ComModuleLock's: live objects plus LockServer locks.
//
//   class MeterModule : public ComModule {
//    public:
//     MeterModule() : ComModule(kSettings) {}
//   };
//   MeterModule module;
//   STDAPI DllGetClassObject(REFCLSID c, REFIID i, void** o) { return module.GetClassObject(c, i, o); }
//   STDAPI DllCanUnloadNow() { return module.CanUnloadNow(); }
//   STDAPI DllRegisterServer() { return module.RegisterServer(true); }
//   STDAPI DllUnregisterServer() { return module.UnregisterServer(true); }
//   // DllMain: return FALSE on DLL_PROCESS_ATTACH when !module.IsInitialized().
//
// Registration runs REGISTRY resources of the module (portable/registry_script.h) with
// the replacement words MODULE (the module file's full path), APPID (the settings'
// AppID, when there is one) and, for a class's own script, CLSID (its class
// identifier); identifiers in registry form, "{...}" in lower case.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstddef>
#include <vector>

#include "platform/com_support/com_object_map.h"
#include "platform/com_support/com_ptr.h"
#include "platform/com_support/critical_section.h"
#include "platform/com_support/portable/registry_script.h"

struct ComModuleSettings {
  const ComObjectMapEntry* objects;
  size_t objectCount;
  const GUID* appId;   // the server's AppID; null: none
  UINT appIdScriptId;  // REGISTRY resource registering the AppID; 0: none
};

class ComModule {
 public:
  explicit ComModule(const ComModuleSettings& settings);
  ComModule(const ComModule&) = delete;
  ComModule& operator=(const ComModule&) = delete;
  virtual ~ComModule();

  // False when the module's lock or factory table could not be made: the DLL must then
  // refuse to load.
  bool IsInitialized() const { return initialized_; }

  // DllGetClassObject: E_POINTER for a null out pointer (else it is cleared first);
  // E_UNEXPECTED when the module is not initialized; CLASS_E_CLASSNOTAVAILABLE for a
  // class with no map entry or no class object; otherwise the class's factory, made on
  // the first request under the module's lock and kept for the module's life, answered
  // for iid.
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out);

  // DllCanUnloadNow: S_OK when the lock count is 0, else S_FALSE.
  HRESULT CanUnloadNow() const;

  const ComObjectMapEntry* Objects() const { return settings_.objects; }
  size_t ObjectCount() const { return settings_.objectCount; }

  // Per-user registration writes below HKEY_CURRENT_USER\Software\Classes instead of
  // HKEY_CLASSES_ROOT and registers the type library for the user. Once set, it stays
  // for the module's life.
  void SetPerUserRegistration() { perUser_ = true; }
  bool PerUserRegistration() const { return perUser_; }

  // Registration, under the system default locale (the caller's is restored after):
  // the AppID script, then each map entry's script in map order, then (withTypeLib) the
  // module's type library. The first failure stops the steps and is returned; nothing
  // done before it is undone. Unregistration: each entry's script in map order, the
  // type library, then the AppID script; every step runs, and the first failure is
  // returned, so that it also takes back what a failed registration left.
  HRESULT RegisterServer(bool withTypeLib);
  HRESULT UnregisterServer(bool withTypeLib);

 protected:
  // The replacement words of every script (values in UTF-8). A derived module adding
  // words of its own calls this first. Throws std::bad_alloc.
  virtual HRESULT AddReplacements(RegistryReplacements* words);

 private:
  HRESULT RunScripts(bool install, bool withTypeLib);
  HRESULT RegisterAll(HKEY root, const RegistryReplacements& words, bool withTypeLib);
  HRESULT UnregisterAll(HKEY root, const RegistryReplacements& words, bool withTypeLib);
  // The words of map entry `index`'s own script: the module's and its CLSID.
  RegistryReplacements ClassWords(const RegistryReplacements& words, size_t index) const;
  HRESULT RunScript(HKEY root, const RegistryReplacements& words, UINT id, bool install);

  HRESULT FactoryOf(size_t index, ComPtr<IClassFactory>* factory);

  ComModuleSettings settings_;
  CriticalSection lock_;
  std::vector<ComPtr<IClassFactory>> factories_;  // one slot per map entry
  bool initialized_ = false;
  bool perUser_ = false;
};
