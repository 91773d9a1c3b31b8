// A published API (class IviPublishedAPI): Name, MajorVersion, MinorVersion, Type; the
// four together are its key. The store's global collection and each software module's
// collection hold objects of this class.
#pragma once

#include "ivi_config_server.h"
#include "platform/ivi_config_server/dual_object.h"
#include "platform/ivi_config_server/item_collection_object.h"
#include "platform/ivi_config_server/item_properties.h"
#include "platform/ivi_config_server/own_object.h"
#include "platform/ivi_config_server/portable/config_store_data.h"

// Its properties, each a field (item_properties.h).
#define PUBLISHED_API_TEXT_PROPERTIES(X, Class)                      \
  X(Class, Name, data_.name, kKeyName, L"A published API's name")    \
  X(Class, Type, data_.type, kText, L"A published API's type")
#define PUBLISHED_API_NUMBER_PROPERTIES(X, Class) \
  X(Class, MajorVersion, data_.majorVersion)      \
  X(Class, MinorVersion, data_.minorVersion)

class PublishedApiObject : public DualObject<IIviPublishedAPI> {
  STANDIN_OWN_OBJECT(PublishedApiObject)
  explicit PublishedApiObject(config_store::PublishedApi data = {}) : data_(std::move(data)) {}

  PUBLISHED_API_TEXT_PROPERTIES(STANDIN_DECLARE_TEXT_PROPERTY, PublishedApiObject)
  PUBLISHED_API_NUMBER_PROPERTIES(STANDIN_DECLARE_NUMBER_PROPERTY, PublishedApiObject)

  // Under the store's item lock.
  const std::string& Name() const { return data_.name; }
  bool SameKey(const PublishedApiObject& other) const { return config_store::SamePublishedApi(data_, other.data_); }
  const config_store::PublishedApi& Data() const { return data_; }

 private:
  config_store::PublishedApi data_;
};

using PublishedApiList = ItemList<PublishedApiObject>;

// A collection of published APIs. `beforeAdd` / `beforeRemove` as in ItemCollectionBase.
HRESULT MakePublishedApis(const PublishedApiList& items,
                          std::function<HRESULT(PublishedApiObject*)> beforeAdd,
                          std::function<HRESULT(PublishedApiObject*)> beforeRemove,
                          IIviPublishedAPICollection** out);

// True when `list` holds a published API of `api`'s key (under the item lock).
bool HoldsPublishedApi(const PublishedApiList& list, const PublishedApiObject& api);
