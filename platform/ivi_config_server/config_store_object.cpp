/*
 * Implements the root store object, which loads a store file, hands out its sessions, modules and
 * APIs, and writes the whole back. Deserialize parses into local lists and then replaces the
 * member pointers; getters copy those pointers under the object's lock and build collections over
 * them. Modules and APIs live on as shared COM objects, while sessions stay plain data with a
 * parallel list of the module names they hold. Serialize gathers all of these again into one data
 * set before it writes.
 */
#include "platform/ivi_config_server/config_store_object.h"

#include <memory>

#include "platform/com_support/critical_section.h"
#include "platform/ivi_config_server/collection_object.h"
#include "platform/ivi_config_server/dual_object.h"
#include "platform/ivi_config_server/portable/config_store_file.h"
#include "platform/ivi_config_server/portable/config_store_writer.h"
#include "platform/ivi_config_server/published_api_object.h"
#include "platform/ivi_config_server/software_module_object.h"
#include "platform/ivi_config_server/store_errors.h"
#include "platform/ivi_config_server/store_objects.h"
#include "platform/ivi_config_server/store_settings.h"

namespace {

// A null BSTR counts as an empty string. The stored length is used, so embedded null characters
// survive.
std::wstring WideOf(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// The caller owns the returned string. Empty text still gives a non-null BSTR of length 0, so a
// null result here means that memory ran out.
HRESULT ReturnWide(const std::wstring& text, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

class ConfigStore : public DualObject<IIviConfigStore> {
 public:
  // The lists start empty rather than null, so the collections and Serialize can follow these
  // pointers before any Deserialize.
  ConfigStore()
      : processDefault_(ProcessDefaultLocationSetting()),
        master_(MasterLocationSetting()),
        store_(std::make_shared<const config_store::ConfigStoreData>()),
        modules_(NewItemList<SoftwareModuleObject>()),
        apis_(NewItemList<PublishedApiObject>()),
        held_(std::make_shared<std::vector<std::string>>()) {}

  HRESULT STDMETHODCALLTYPE get_ProcessDefaultLocation(BSTR* out) override {
    return NoThrow([&] { return ReturnWide(Locked(processDefault_), out); });
  }
  HRESULT STDMETHODCALLTYPE put_ProcessDefaultLocation(BSTR location) override {
    return NoThrow([&] {
      // The copy is made before the lock is taken, and the swap leaves the old text in this local.
      // It is declared before the lock holder and so is destroyed after it, which keeps allocation
      // and freeing outside the lock.
      std::wstring value = WideOf(location);
      CriticalSectionLock hold(lock_);
      processDefault_.swap(value);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_MasterLocation(BSTR* out) override {
    // Read without the lock because this field is const after construction.
    return NoThrow([&] { return ReturnWide(master_, out); });
  }
  HRESULT STDMETHODCALLTYPE get_ActualLocation(BSTR* out) override {
    return NoThrow([&] { return ReturnWide(Locked(actual_), out); });
  }

  // A store object reads one store: a second Deserialize is refused. A file that cannot be
  // read or is not a store file leaves the store as it was (and may be read again).
  HRESULT STDMETHODCALLTYPE Deserialize(BSTR location) override {
    return NoThrow([&] {
      const std::wstring path = WideOf(location);
      // Held for the whole load, file reading included, so that two simultaneous calls cannot both
      // pass the check below.
      CriticalSectionLock hold(lock_);
      if (!actual_.empty()) {
        return StoreError(kAlreadyDeserialized, L"This store object has already read '" + actual_ + L"'.");
      }
      std::string text;
      std::wstring reason;
      bool missing = false;
      if (!ReadStoreFile(path, &text, &reason, &missing)) {
        // The comparison is of exact text, so another spelling of the master path gets the general
        // error. An empty path never counts as the master, even when no master is configured.
        const bool master = !path.empty() && path == master_;
        return StoreError(master && missing ? kMasterNotFound : kDeserializeFailed, reason);
      }
      // Everything is built in locals from here on. The members are assigned only after the last
      // check, so each error return before that leaves the current store in place.
      auto data = std::make_shared<config_store::ConfigStoreData>();
      config_store::ParseError error;
      if (!config_store::ParseStoreFile(text, data.get(), &error)) {
        return StoreError(kDeserializeFailed, L"'" + path + L"' line " + std::to_wstring(error.line) + L": " +
                                                  Utf8ToWide(error.reason));
      }
      // The APIs are made before the modules, because each module is joined against this list.
      PublishedApiList apis = NewItemList<PublishedApiObject>();
      for (const config_store::PublishedApi& api : data->publishedApis) {
        // A new object starts with a count of one; Adopt takes over that reference instead of
        // adding a second.
        apis->push_back(ComPtr<PublishedApiObject>::Adopt(new PublishedApiObject(api)));
      }
      SoftwareModuleList modules = NewItemList<SoftwareModuleObject>();
      for (const config_store::SoftwareModule& module : data->softwareModules) {
        modules->push_back(SoftwareModuleObject::FromData(module));
        // The item lock is taken while lock_ is already held. Serialize uses the same order;
        // taking them the other way round elsewhere could deadlock.
        CriticalSectionLock items(StoreItemLock());
        const HRESULT joined = modules->back()->JoinStore(apis);  // the file's references resolve
        if (FAILED(joined)) return joined;
      }
      // Holds one entry per session in session order, so entry i belongs to sessions[i]. The
      // removal check and Serialize index both lists with the same i, and the two must stay the
      // same length.
      auto held = std::make_shared<std::vector<std::string>>();
      for (const config_store::DriverSession& session : data->sessions) held->push_back(session.softwareModule);
      // Must happen before the data moves into store_, which is shared as const. Left in place,
      // these copies would go stale as the module and API objects change.
      data->softwareModules.clear();  // served by the module objects from here on
      data->publishedApis.clear();
      // Whole pointers are replaced, not the contents of the old lists, so a collection handed out
      // earlier goes on using the lists it captured.
      store_ = std::move(data);
      modules_ = std::move(modules);
      apis_ = std::move(apis);
      held_ = std::move(held);
      actual_ = path;
      return S_OK;
    });
  }

  // The whole store as it is now, written to a new file beside `location` and put in its
  // place: a failure leaves the file that was there whole.
  HRESULT STDMETHODCALLTYPE Serialize(BSTR location) override {
    return NoThrow([&] {
      const std::wstring path = WideOf(location);
      if (path.empty()) return StoreError(kSerializeFailed, L"Serialize needs a location.");
      config_store::ConfigStoreData data;
      {
        // Both locks cover the entire copy, so sessions, modules and APIs come from one moment.
        // They are released at the closing brace, before the text is built and the disk is
        // touched.
        CriticalSectionLock hold(lock_);
        data.sessions = store_->sessions;
        data.logicalNames = store_->logicalNames;
        data.hardwareAssets = store_->hardwareAssets;
        CriticalSectionLock items(StoreItemLock());
        // The module name loaded with a session may be out of date; the current one is in held_
        // and overwrites it in the copy.
        for (std::size_t i = 0; i < data.sessions.size(); ++i) data.sessions[i].softwareModule = (*held_)[i];
        for (const ComPtr<PublishedApiObject>& api : *apis_) data.publishedApis.push_back(api->Data());
        for (const ComPtr<SoftwareModuleObject>& module : *modules_) data.softwareModules.push_back(module->Data());
      }
      std::string text;
      std::string problem;
      // The full text is produced and checked before any file is written, so data that fails the
      // check does not reach the disk.
      if (!config_store::WriteCheckedStoreFile(data, &text, &problem)) {
        return StoreError(kSerializeFailed, L"Cannot write the store to '" + path + L"': " + Utf8ToWide(problem));
      }
      std::wstring reason;
      if (!WriteStoreFileReplacing(path, text, &reason)) return StoreError(kSerializeFailed, reason);
      return S_OK;
    });
  }

  // A logical name is resolved to its session.
  HRESULT STDMETHODCALLTYPE GetDriverSession(BSTR name, IIviDriverSession** out) override {
    return NoThrow([&] {
      if (out == nullptr) return E_POINTER;
      *out = nullptr;
      // This local pointer keeps the session data alive while the raw session pointer below is in
      // use.
      const StoreData store = Current();
      const std::string wanted = WideToUtf8(name, name ? SysStringLen(name) : 0);
      const config_store::DriverSession* session = config_store::FindDriverSession(*store, wanted);
      if (session == nullptr) {
        return StoreError(E_INVALIDARG, L"No driver session or logical name is named '" + WideOf(name) + L"'.");
      }
      // The session's index is its distance from the start of the vector: a pointer to the third
      // element gives 2. This holds only while the lookup returns an element of this same vector,
      // not a copy.
      return MakeDriverSession(store, static_cast<std::size_t>(session - store->sessions.data()), Modules(),
                               Held(), out);
    });
  }

  HRESULT STDMETHODCALLTYPE get_DriverSessions(IIviDriverSessionCollection** out) override {
    using Sessions = CollectionObject<IIviDriverSessionCollection, IIviDriverSession>;
    return NoThrow([&] {
      const StoreData store = Current();
      const SoftwareModuleList modules = Modules();
      const SessionModules held = Held();
      std::vector<std::string> names;
      for (const config_store::DriverSession& session : store->sessions) names.push_back(session.name);
      // The maker captures the shared pointers by value, so the collection can still make items
      // after this store object is gone. Position i in the names is session i, since both follow
      // the order of the sessions.
      return MakeObject<Sessions>(out, std::move(names),
                                  [store, modules, held](std::size_t i, IIviDriverSession** item) {
                                    return MakeDriverSession(store, i, modules, held, item);
                                  });
    });
  }

  // A module that a driver session holds cannot be removed, as a server that links them
  // by reference refuses it: the session must first be given another module or none.
  HRESULT STDMETHODCALLTYPE get_SoftwareModules(IIviSoftwareModuleCollection** out) override {
    const PublishedApiList apis = Apis();
    const StoreData store = Current();
    const SessionModules held = Held();
    // An added module goes through the same JoinStore step as one loaded from a file, against the
    // API list current when this collection was requested.
    auto beforeAdd = [apis](SoftwareModuleObject* module) { return module->JoinStore(apis); };
    auto beforeRemove = [store, held](SoftwareModuleObject* module) {
      // Sessions refer to modules by name, so the search compares names. If entry 1 matches, the
      // error names sessions[1]. LeaveStore runs only when no entry matches, so a refused removal
      // leaves the module joined.
      for (std::size_t i = 0; i < held->size(); ++i) {
        if ((*held)[i] != module->Name()) continue;
        return StoreError(kStillReferenced, L"Driver session '" + Utf8ToWide(store->sessions[i].name) +
                                                L"' still holds software module '" + Utf8ToWide(module->Name()) +
                                                L"'.");
      }
      module->LeaveStore();
      return S_OK;
    };
    return MakeItemCollection<IIviSoftwareModuleCollection, IIviSoftwareModule, SoftwareModuleObject>(
        out, Modules(), L"IviSoftwareModule", std::move(beforeAdd), std::move(beforeRemove));
  }

  // A published API that a software module of the store names cannot be removed.
  HRESULT STDMETHODCALLTYPE get_PublishedAPIs(IIviPublishedAPICollection** out) override {
    const SoftwareModuleList modules = Modules();
    // Each module is asked in turn, and the first that names the API stops the removal and appears
    // in the message.
    auto beforeRemove = [modules](PublishedApiObject* api) {
      for (const ComPtr<SoftwareModuleObject>& module : *modules) {
        if (module->NamesPublishedApi(*api)) {
          return StoreError(kStillReferenced, L"Software module '" + Utf8ToWide(module->Name()) +
                                                  L"' still names published API '" + Utf8ToWide(api->Name()) + L"'.");
        }
      }
      return S_OK;
    };
    return MakePublishedApis(Apis(), nullptr, std::move(beforeRemove), out);
  }

 private:
  // The return value is copied before the lock holder is destroyed, so the caller gets its own
  // string and not a reference to a field that may change.
  std::wstring Locked(const std::wstring& field) {
    CriticalSectionLock hold(lock_);
    return field;
  }
  // Like the three getters below, holds the lock just long enough to copy the pointer; the copy
  // then keeps that data alive without it.
  StoreData Current() {
    CriticalSectionLock hold(lock_);
    return store_;
  }
  SoftwareModuleList Modules() {
    CriticalSectionLock hold(lock_);
    return modules_;
  }
  PublishedApiList Apis() {
    CriticalSectionLock hold(lock_);
    return apis_;
  }
  SessionModules Held() {
    CriticalSectionLock hold(lock_);
    return held_;
  }

  // Guards the fields below except the const master_. Where StoreItemLock is needed as well, this
  // one is taken first.
  CriticalSection lock_;
  std::wstring processDefault_;
  const std::wstring master_;
  std::wstring actual_;  // empty until a Deserialize succeeds
  StoreData store_;      // sessions, logical names and hardware assets
  SoftwareModuleList modules_;
  PublishedApiList apis_;
  SessionModules held_;  // the module each session of store_ holds
};

}  // namespace

HRESULT CreateConfigStore(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  IIviConfigStore* store = nullptr;
  const HRESULT made = MakeObject<ConfigStore>(&store);
  if (FAILED(made)) return made;
  // A successful query adds the caller's reference, and the Release below drops the one from
  // creation. If the interface is not supported, that Release destroys the object and the error is
  // returned.
  const HRESULT hr = store->QueryInterface(iid, out);
  store->Release();
  return hr;
}
