// The base of a COM server's module object: one static instance per DLL, built before
// DllMain runs. It holds the object map and the class factories made from it, and
// answers DllGetClassObject and DllCanUnloadNow. The lock count it reads is
// ComModuleLock's: live objects plus LockServer locks.
//
//   class MeterModule : public ComModule {
//    public:
//     MeterModule() : ComModule(kSettings) {}
//   };
//   MeterModule module;
//   STDAPI DllGetClassObject(REFCLSID c, REFIID i, void** o) { return module.GetClassObject(c, i, o); }
//   STDAPI DllCanUnloadNow() { return module.CanUnloadNow(); }
//   // DllMain: return FALSE on DLL_PROCESS_ATTACH when !module.IsInitialized().
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstddef>
#include <vector>

#include "platform/com_support/com_object_map.h"
#include "platform/com_support/com_ptr.h"
#include "platform/com_support/critical_section.h"

struct ComModuleSettings {
  const ComObjectMapEntry* objects;
  size_t objectCount;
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

 private:
  HRESULT FactoryOf(size_t index, ComPtr<IClassFactory>* factory);

  ComModuleSettings settings_;
  CriticalSection lock_;
  std::vector<ComPtr<IClassFactory>> factories_;  // one slot per map entry
  bool initialized_ = false;
};
