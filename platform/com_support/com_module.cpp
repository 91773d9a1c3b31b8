/*
 * Finds a class in the object map and answers with the factory kept in the slot of the same index,
 * so factories_ must stay parallel to settings_.objects.
 */
#include "platform/com_support/com_module.h"

#include "platform/com_support/com_exception_guard.h"
#include "platform/com_support/com_module_lock.h"

ComModule::ComModule(const ComModuleSettings& settings) : settings_(settings) {
  // A module object is a static, so nothing could catch a throw from here; the failure is kept in
  // initialized_ for DllMain to read.
  try {
    factories_.resize(settings_.objectCount);
    initialized_ = lock_.IsValid();
  } catch (...) {
    initialized_ = false;
  }
}

ComModule::~ComModule() = default;

HRESULT ComModule::GetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (!initialized_) return E_UNEXPECTED;
  for (size_t i = 0; i < settings_.objectCount; ++i) {
    const ComObjectMapEntry& entry = settings_.objects[i];
    if (entry.create == nullptr || !IsEqualCLSID(clsid, *entry.clsid)) continue;
    ComPtr<IClassFactory> factory;
    const HRESULT hr = FactoryOf(i, &factory);
    if (FAILED(hr)) return hr;
    return factory->QueryInterface(iid, out);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ComModule::FactoryOf(size_t index, ComPtr<IClassFactory>* factory) {
  // Held while the factory is made, so two first requests for one class cannot both fill the slot;
  // the caller's copy takes its own reference.
  CriticalSectionLock guard(lock_);
  ComPtr<IClassFactory>& kept = factories_[index];
  if (!kept) {
    const HRESULT hr = ComClassFactory::Create(settings_.objects[index].create, kept.Out());
    if (FAILED(hr)) return hr;
  }
  *factory = kept;
  return S_OK;
}

HRESULT ComModule::CanUnloadNow() const {
  return ComModuleLock::Count() == 0 ? S_OK : S_FALSE;
}
