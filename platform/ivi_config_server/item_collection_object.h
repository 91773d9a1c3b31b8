// A writable collection of the store: Count, Item by 1-based index or by name, Add of an
// object of the stand-in's own class, Remove, and _NewEnum. It holds the objects
// themselves, so a change made through an item (or through the object that was added)
// is a change of the store. The list may be shared with the object that owns it.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/com_support/com_variant.h"
#include "platform/com_support/critical_section.h"
#include "platform/ivi_config_server/dual_object.h"
#include "platform/ivi_config_server/enum_variant_object.h"
#include "platform/ivi_config_server/own_object.h"
#include "platform/ivi_config_server/store_errors.h"

template <class Object>
using ItemList = std::shared_ptr<std::vector<ComPtr<Object>>>;

template <class Object>
ItemList<Object> NewItemList() {
  return std::make_shared<std::vector<ComPtr<Object>>>();
}

// The item chosen by a VARIANT: a number is a 1-based position; a string a name that
// `named` matches. S_OK with *position, or the failure with error information set.
template <class Object>
HRESULT FindItem(const std::vector<ComPtr<Object>>& items, const VARIANT& index,
                 const std::function<bool(Object*, const std::string&)>& named, std::size_t* position) {
  const VARIANT* value = V_VT(&index) == (VT_VARIANT | VT_BYREF) ? V_VARIANTREF(&index) : &index;
  if (V_VT(value) == VT_BSTR || V_VT(value) == (VT_BSTR | VT_BYREF)) {
    const BSTR text = V_VT(value) == VT_BSTR ? V_BSTR(value) : *V_BSTRREF(value);
    const std::string name = WideToUtf8(text, text ? SysStringLen(text) : 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (named(items[i].Get(), name)) return *position = i, S_OK;
    }
    return StoreError(kDoesNotExist, L"No item is named '" + Utf8ToWide(name) + L"'.");
  }
  ComVariant number;
  if (FAILED(VariantChangeType(number.Get(), const_cast<VARIANT*>(value), 0, VT_I4))) {
    return StoreError(DISP_E_TYPEMISMATCH, L"An item is chosen by its name or its index.");
  }
  const LONG at = V_I4(number.Get());
  if (at < 1 || static_cast<std::size_t>(at) > items.size()) {
    return StoreError(kDoesNotExist, L"Index " + std::to_wstring(at) + L" is outside the collection.");
  }
  *position = static_cast<std::size_t>(at - 1);
  return S_OK;
}

template <class CollectionInterface, class ItemInterface, class Object>
class ItemCollectionBase : public DualObject<CollectionInterface> {
 public:
  // A check before an object joins or leaves: S_OK, or a failure with error information.
  using Check = std::function<HRESULT(Object* item)>;

  ItemCollectionBase(ItemList<Object> items, std::wstring className, Check beforeAdd, Check beforeRemove)
      : items_(std::move(items)),
        className_(std::move(className)),
        beforeAdd_(std::move(beforeAdd)),
        beforeRemove_(std::move(beforeRemove)) {}

  HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    CriticalSectionLock hold(StoreItemLock());
    *count = static_cast<LONG>(items_->size());
    return S_OK;
  }

  // The object joins as it is (not a copy); its key must be new to the collection.
  HRESULT STDMETHODCALLTYPE Add(IDispatch* item) override {
    return NoThrow([&] {
      const ComPtr<Object> own = OwnObject<Object>(item);
      if (!own) {
        return StoreError(E_INVALIDARG, L"Add takes an object made from the stand-in's class " + className_ + L".");
      }
      CriticalSectionLock hold(StoreItemLock());
      if (own->Name().empty()) return StoreError(E_INVALIDARG, L"An item needs a name before it is added.");
      for (const ComPtr<Object>& other : *items_) {
        if (other.Get() == own.Get() || other->SameKey(*own.Get())) {
          return StoreError(kAlreadyExists, L"The collection already holds '" + Utf8ToWide(own->Name()) + L"'.");
        }
      }
      if (beforeAdd_) {
        const HRESULT allowed = beforeAdd_(own.Get());
        if (FAILED(allowed)) return allowed;
      }
      items_->push_back(own);
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** out) override {
    return NoThrow([&] {
      std::vector<ComPtr<IDispatch>> items;
      {
        CriticalSectionLock hold(StoreItemLock());
        for (const ComPtr<Object>& item : *items_) items.emplace_back(static_cast<ItemInterface*>(item.Get()));
      }
      return MakeEnumVariant(std::move(items), out);
    });
  }

 protected:
  using Named = std::function<bool(Object*, const std::string&)>;

  HRESULT ItemOf(const VARIANT& index, const Named& named, ItemInterface** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return NoThrow([&] {
      CriticalSectionLock hold(StoreItemLock());
      std::size_t position = 0;
      const HRESULT found = FindItem<Object>(*items_, index, named, &position);
      if (FAILED(found)) return found;
      *out = static_cast<ItemInterface*>((*items_)[position].Get());
      (*out)->AddRef();
      return S_OK;
    });
  }

  HRESULT RemoveOf(const VARIANT& index, const Named& named) {
    return NoThrow([&] {
      CriticalSectionLock hold(StoreItemLock());
      std::size_t position = 0;
      const HRESULT found = FindItem<Object>(*items_, index, named, &position);
      if (FAILED(found)) return found;
      ComPtr<Object> leaving = (*items_)[position];
      if (beforeRemove_) {
        const HRESULT allowed = beforeRemove_(leaving.Get());
        if (FAILED(allowed)) return allowed;
      }
      items_->erase(items_->begin() + static_cast<std::ptrdiff_t>(position));
      return S_OK;
    });
  }

  static bool ByName(Object* item, const std::string& name) { return item->Name() == name; }

 private:
  ItemList<Object> items_;
  std::wstring className_;
  Check beforeAdd_;
  Check beforeRemove_;
};

// The collections whose items are chosen by name alone.
template <class CollectionInterface, class ItemInterface, class Object>
class ItemCollection : public ItemCollectionBase<CollectionInterface, ItemInterface, Object> {
  using Base = ItemCollectionBase<CollectionInterface, ItemInterface, Object>;

 public:
  using Base::Base;
  HRESULT STDMETHODCALLTYPE get_Item(VARIANT index, ItemInterface** out) override {
    return this->ItemOf(index, &Base::ByName, out);
  }
  HRESULT STDMETHODCALLTYPE Remove(VARIANT index) override { return this->RemoveOf(index, &Base::ByName); }
};

template <class CollectionInterface, class ItemInterface, class Object, class... Args>
HRESULT MakeItemCollection(CollectionInterface** out, Args&&... args) {
  return NoThrow([&] {
    return MakeObject<ItemCollection<CollectionInterface, ItemInterface, Object>>(out, std::forward<Args>(args)...);
  });
}
