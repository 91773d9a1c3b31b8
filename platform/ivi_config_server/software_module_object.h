// A software module (class IviSoftwareModule): its texts, the published APIs it
// implements, its physical names and its data components (the settings it was read with;
// read-only). While it is in a store's collection, the published APIs added to it must be
// in that store's global collection.
#pragma once

#include <memory>

#include "ivi_config_server.h"
#include "platform/ivi_config_server/dual_object.h"
#include "platform/ivi_config_server/item_collection_object.h"
#include "platform/ivi_config_server/item_properties.h"
#include "platform/ivi_config_server/own_object.h"
#include "platform/ivi_config_server/physical_name_object.h"
#include "platform/ivi_config_server/portable/config_store_data.h"
#include "platform/ivi_config_server/published_api_object.h"

// Its texts that read and write a field each (item_properties.h). ModulePath is not one:
// it reads another field and cannot be set.
#define SOFTWARE_MODULE_TEXT_PROPERTIES(X, Class)                                                       \
  X(Class, Name, data_.name, kName, L"A software module's name")                                         \
  X(Class, Prefix, data_.prefix, kText, L"A prefix")                                                     \
  X(Class, ProgID, data_.progId, kText, L"A ProgID")                                                     \
  X(Class, Description, data_.description, kText, L"A description")                                      \
  X(Class, ModulePath32, data_.modulePath32, kText, L"A module path")                                    \
  X(Class, ModulePath64, data_.modulePath64, kText, L"A module path")                                    \
  X(Class, AssemblyQualifiedClassName, data_.assemblyQualifiedClassName, kText,                          \
    L"An assembly-qualified class name")                                                                 \
  X(Class, SupportedInstrumentModels, data_.supportedInstrumentModels, kText,                            \
    L"The supported instrument models")

class SoftwareModuleObject;
using SoftwareModuleList = ItemList<SoftwareModuleObject>;

class SoftwareModuleObject : public DualObject<IIviSoftwareModule> {
  STANDIN_OWN_OBJECT(SoftwareModuleObject)
  SoftwareModuleObject();
  // The object of `data`; its published APIs are new objects of the same keys.
  static ComPtr<SoftwareModuleObject> FromData(const config_store::SoftwareModule& data);

  SOFTWARE_MODULE_TEXT_PROPERTIES(STANDIN_DECLARE_TEXT_PROPERTY, SoftwareModuleObject)
  HRESULT STDMETHODCALLTYPE get_ModulePath(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE put_ModulePath(BSTR value) override;
  HRESULT STDMETHODCALLTYPE get_PublishedAPIs(IIviPublishedAPICollection** out) override;
  HRESULT STDMETHODCALLTYPE get_PhysicalNames(IIviPhysicalNameCollection** out) override;
  HRESULT STDMETHODCALLTYPE get_DataComponents(IIviDataComponentCollection** out) override;

  // Under the store's item lock.
  const std::string& Name() const { return data_.name; }
  bool SameKey(const SoftwareModuleObject& other) const { return data_.name == other.data_.name; }
  config_store::SoftwareModule Data() const;
  // Joining a store: every published API the module names must be one of `globals`
  // (kNotInGlobalCollection otherwise), and later additions are checked against them.
  HRESULT JoinStore(const PublishedApiList& globals);
  void LeaveStore();
  bool NamesPublishedApi(const PublishedApiObject& api) const;

 private:
  config_store::SoftwareModule data_;  // its texts; the lists below hold the rest
  PublishedApiList apis_;
  PhysicalNameList names_;
  std::shared_ptr<const std::vector<config_store::DataComponent>> settings_;
  std::weak_ptr<std::vector<ComPtr<PublishedApiObject>>> globals_;
};

// The module named `name` in `modules` as *out; a null *out and S_OK for none.
HRESULT FindSoftwareModuleObject(const SoftwareModuleList& modules, const std::string& name,
                                 IIviSoftwareModule** out);
