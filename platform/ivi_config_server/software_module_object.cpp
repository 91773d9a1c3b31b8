/*
 * Implements a software module as a COM object whose plain fields sit in one record while its
 * APIs, physical names and settings live in separate shared lists that its collections work on.
 * FromData splits a stored record into these parts and Data puts them together again. Joining a
 * store checks the module's APIs against the global list and remembers that list, so that later
 * additions are checked too; leaving forgets it.
 */
#include "platform/ivi_config_server/software_module_object.h"

#include "platform/ivi_config_server/item_fields.h"
#include "platform/ivi_config_server/store_errors.h"
#include "platform/ivi_config_server/store_objects.h"

// {6B1F3E73-2D0A-4F67-9C1B-7E5A0D94C3B1}
const IID SoftwareModuleObject::kSelf = {0x6b1f3e73, 0x2d0a, 0x4f67, {0x9c, 0x1b, 0x7e, 0x5a, 0x0d, 0x94, 0xc3, 0xb1}};

// All three start as empty lists, not null pointers, because Data dereferences them without a
// test.
SoftwareModuleObject::SoftwareModuleObject()
    : apis_(NewItemList<PublishedApiObject>()),
      names_(NewItemList<PhysicalNameObject>()),
      settings_(std::make_shared<const std::vector<config_store::DataComponent>>()) {}

ComPtr<SoftwareModuleObject> SoftwareModuleObject::FromData(const config_store::SoftwareModule& data) {
  ComPtr<SoftwareModuleObject> object = ComPtr<SoftwareModuleObject>::Adopt(new SoftwareModuleObject());
  object->data_ = data;
  // The nested lists must not stay in the record as well: Data copies the record and appends the
  // APIs to it, so a module with two APIs would come back with four.
  object->data_.publishedApis.clear();
  object->data_.physicalNames.clear();
  object->data_.settings.clear();
  for (const config_store::PublishedApi& api : data.publishedApis) {
    object->apis_->push_back(ComPtr<PublishedApiObject>::Adopt(new PublishedApiObject(api)));
  }
  object->names_ = PhysicalNamesFromData(data.physicalNames);
  object->settings_ = std::make_shared<const std::vector<config_store::DataComponent>>(data.settings);
  return object;
}

SOFTWARE_MODULE_TEXT_PROPERTIES(STANDIN_DEFINE_TEXT_PROPERTY, SoftwareModuleObject)

// The server runs in 64-bit processes only, where the path of the running kind is the
// 64-bit one; setting it by this name is refused, as the published API refuses it.
HRESULT SoftwareModuleObject::get_ModulePath(BSTR* out) { return GetItemText(data_.modulePath64, out); }
HRESULT SoftwareModuleObject::put_ModulePath(BSTR) {
  return StoreError(kModulePathFrom64Bit, L"ModulePath cannot be set from a 64-bit process: set ModulePath64.");
}

HRESULT SoftwareModuleObject::get_PublishedAPIs(IIviPublishedAPICollection** out) {
  // The callback holds a reference to the module, which keeps it alive as long as a collection
  // holding the callback is in use.
  const ComPtr<SoftwareModuleObject> self(this);
  auto beforeAdd = [self](PublishedApiObject* api) {
    // The global list is looked up at each addition, not when the collection is made, so a
    // collection obtained earlier follows the module into and out of a store. Outside a store
    // there is no list and any API is accepted; JoinStore makes up for that check.
    const PublishedApiList globals = self->globals_.lock();
    if (globals && !HoldsPublishedApi(globals, *api)) {
      return StoreError(kNotInGlobalCollection, L"Published API '" + Utf8ToWide(api->Name()) +
                                                    L"' is not in the store's PublishedAPIs: add it there first.");
    }
    return S_OK;
  };
  return MakePublishedApis(apis_, std::move(beforeAdd), nullptr, out);
}

HRESULT SoftwareModuleObject::get_PhysicalNames(IIviPhysicalNameCollection** out) {
  return MakePhysicalNames(names_, nullptr, out);
}

HRESULT SoftwareModuleObject::get_DataComponents(IIviDataComponentCollection** out) {
  return MakeOwnerComponents(settings_, settings_.get(), out);
}

config_store::SoftwareModule SoftwareModuleObject::Data() const {
  config_store::SoftwareModule data = data_;
  for (const ComPtr<PublishedApiObject>& api : *apis_) data.publishedApis.push_back(api->Data());
  data.physicalNames = PhysicalNamesData(names_);
  data.settings = *settings_;
  return data;
}

// The list is remembered only after every API has passed, so a refused module keeps the link it
// had before. The first API without an equal in the global list decides the error.
HRESULT SoftwareModuleObject::JoinStore(const PublishedApiList& globals) {
  for (const ComPtr<PublishedApiObject>& api : *apis_) {
    if (!HoldsPublishedApi(globals, *api.Get())) {
      return StoreError(kNotInGlobalCollection, L"Software module '" + Utf8ToWide(data_.name) +
                                                    L"' names published API '" + Utf8ToWide(api->Name()) +
                                                    L"' that is not in the store's PublishedAPIs.");
    }
  }
  globals_ = globals;
  return S_OK;
}

// From here on, additions are no longer compared with the global list.
void SoftwareModuleObject::LeaveStore() { globals_.reset(); }

bool SoftwareModuleObject::NamesPublishedApi(const PublishedApiObject& api) const {
  return HoldsPublishedApi(apis_, api);
}

// A name that is not found is no error: the result is S_OK with a null output, so callers must
// test the pointer too. Names are compared exactly, case included.
HRESULT FindSoftwareModuleObject(const SoftwareModuleList& modules, const std::string& name,
                                 IIviSoftwareModule** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // The lock covers the AddRef as well as the search, so a removal under the same lock cannot
  // release the module before the caller owns a reference.
  CriticalSectionLock hold(StoreItemLock());
  for (const ComPtr<SoftwareModuleObject>& module : *modules) {
    if (module->Name() != name) continue;
    *out = module.Get();
    (*out)->AddRef();
    return S_OK;
  }
  return S_OK;
}
