#include "platform/ivi_config_server/config_store_object.h"

#include <memory>

#include "platform/com_support/critical_section.h"
#include "platform/ivi_config_server/dual_object.h"
#include "platform/ivi_config_server/portable/config_store_file.h"
#include "platform/ivi_config_server/store_objects.h"
#include "platform/ivi_config_server/store_settings.h"

namespace {

std::wstring WideOf(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

HRESULT ReturnWide(const std::wstring& text, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

class ConfigStore : public DualObject<IIviConfigStore> {
 public:
  ConfigStore()
      : processDefault_(ProcessDefaultLocationSetting()),
        master_(MasterLocationSetting()),
        store_(std::make_shared<const config_store::ConfigStoreData>()) {}

  HRESULT STDMETHODCALLTYPE get_ProcessDefaultLocation(BSTR* out) override {
    return NoThrow([&] { return ReturnWide(Locked(processDefault_), out); });
  }
  HRESULT STDMETHODCALLTYPE put_ProcessDefaultLocation(BSTR location) override {
    return NoThrow([&] {
      std::wstring value = WideOf(location);
      CriticalSectionLock hold(lock_);
      processDefault_.swap(value);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_MasterLocation(BSTR* out) override {
    return NoThrow([&] { return ReturnWide(master_, out); });
  }
  HRESULT STDMETHODCALLTYPE get_ActualLocation(BSTR* out) override {
    return NoThrow([&] { return ReturnWide(Locked(actual_), out); });
  }

  // A file that cannot be read or is not a store file leaves the store as it was.
  HRESULT STDMETHODCALLTYPE Deserialize(BSTR location) override {
    return NoThrow([&] {
      const std::wstring path = WideOf(location);
      std::string text;
      std::wstring reason;
      if (!ReadStoreFile(path, &text, &reason)) {
        return StoreError(HRESULT_FROM_WIN32(ERROR_OPEN_FAILED), reason);
      }
      auto data = std::make_shared<config_store::ConfigStoreData>();
      config_store::ParseError error;
      if (!config_store::ParseStoreFile(text, data.get(), &error)) {
        return StoreError(HRESULT_FROM_WIN32(ERROR_INVALID_DATA),
                          L"'" + path + L"' line " + std::to_wstring(error.line) + L": " +
                              Utf8ToWide(error.reason));
      }
      CriticalSectionLock hold(lock_);
      store_ = std::move(data);
      actual_ = path;
      return S_OK;
    });
  }

  // A logical name is resolved to its session.
  HRESULT STDMETHODCALLTYPE GetDriverSession(BSTR name, IIviDriverSession** out) override {
    return NoThrow([&] {
      if (out == nullptr) return E_POINTER;
      *out = nullptr;
      const StoreData store = Current();
      const std::string wanted = WideToUtf8(name, name ? SysStringLen(name) : 0);
      const config_store::DriverSession* session = config_store::FindDriverSession(*store, wanted);
      if (session == nullptr) {
        return StoreError(E_INVALIDARG, L"No driver session or logical name is named '" + WideOf(name) + L"'.");
      }
      return MakeDriverSession(store, session, out);
    });
  }

  HRESULT STDMETHODCALLTYPE get_SoftwareModules(IIviSoftwareModuleCollection** out) override {
    return NoThrow([&] { return MakeSoftwareModules(Current(), out); });
  }

 private:
  std::wstring Locked(const std::wstring& field) {
    CriticalSectionLock hold(lock_);
    return field;
  }
  StoreData Current() {
    CriticalSectionLock hold(lock_);
    return store_;
  }

  CriticalSection lock_;
  std::wstring processDefault_;
  const std::wstring master_;
  std::wstring actual_;
  StoreData store_;
};

}  // namespace

HRESULT CreateConfigStore(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  IIviConfigStore* store = nullptr;
  const HRESULT made = MakeObject<ConfigStore>(&store);
  if (FAILED(made)) return made;
  const HRESULT hr = store->QueryInterface(iid, out);
  store->Release();
  return hr;
}
