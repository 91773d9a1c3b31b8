// A read-only collection of the store: Count, and Item by 1-based index or by name (exact
// case). Its items are made when asked for, each a new object over the same store data.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/com_support/com_variant.h"
#include "platform/ivi_config_server/dual_object.h"

// Serves a COM collection from a list of names and a maker callback, both fixed at construction.
// The names set the count and the order. A lookup by name or by number comes down to a 0-based
// position, which goes to the maker, and the maker's result is returned unchanged. Nothing is
// cached, so asking twice for one item runs the maker twice.
template <class CollectionInterface, class ItemInterface>
class CollectionObject : public DualObject<CollectionInterface> {
 public:
  // Makes the item at a 0-based position.
  using Maker = std::function<HRESULT(std::size_t position, ItemInterface** item)>;

  CollectionObject(std::vector<std::string> names, Maker maker)
      : names_(std::move(names)), maker_(std::move(maker)) {}

  HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    *count = static_cast<LONG>(names_.size());
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_Item(VARIANT index, ItemInterface** item) override {
    if (item == nullptr) return E_POINTER;
    *item = nullptr;
    try {
      // A caller's variable can arrive as a reference to another VARIANT; one level is unwrapped
      // so that the type tests below see the real value.
      VARIANT* value = V_VT(&index) == (VT_VARIANT | VT_BYREF) ? V_VARIANTREF(&index) : &index;
      if (V_VT(value) == VT_BSTR || V_VT(value) == (VT_BSTR | VT_BYREF)) {
        const BSTR name = V_VT(value) == VT_BSTR ? V_BSTR(value) : *V_BSTRREF(value);
        return ItemNamed(WideToUtf8(name, SysStringLen(name)), item);
      }
      ComVariant number;
      // Strings have already gone to the name lookup, so "2" is a name and never index 2.
      if (FAILED(VariantChangeType(number.Get(), value, 0, VT_I4))) {
        return StoreError(DISP_E_TYPEMISMATCH, L"An item is chosen by its name or its index.");
      }
      const LONG position = V_I4(number.Get());
      // Testing for values below 1 first keeps a negative number from becoming a huge unsigned
      // one. With three names, 3 passes and becomes position 2, while 0 and 4 are refused.
      if (position < 1 || static_cast<std::size_t>(position) > names_.size()) {
        return StoreError(E_INVALIDARG, L"Index " + std::to_wstring(position) + L" is outside the collection.");
      }
      return maker_(static_cast<std::size_t>(position - 1), item);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

 private:
  HRESULT ItemNamed(const std::string& name, ItemInterface** item) {
    // With duplicate names the first one wins; a later one is reached by index.
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == name) return maker_(i, item);
    }
    return StoreError(E_INVALIDARG, L"No item is named '" + Utf8ToWide(name) + L"'.");
  }

  std::vector<std::string> names_;
  Maker maker_;
};
