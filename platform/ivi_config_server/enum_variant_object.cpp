/*
 * Enumerates a fixed list of IDispatch objects for clients that walk a collection. The list is
 * moved into a shared, constant snapshot, and each enumerator keeps only its own position in it.
 * Later changes to the source collection therefore do not affect a walk in progress.
 */
#include "platform/ivi_config_server/enum_variant_object.h"

#include <memory>
#include <new>
#include <utility>

#include "platform/ivi_config_server/counted_object.h"

namespace {

using Snapshot = std::shared_ptr<const std::vector<ComPtr<IDispatch>>>;

class EnumVariant : public CountedObject<IEnumVARIANT> {
 public:
  EnumVariant(Snapshot items, ULONG position) : items_(std::move(items)), position_(position) {}

  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override {
    // The fetched count may be left out only when at most one item is asked for, since S_OK or
    // S_FALSE then tells the caller enough.
    if (items == nullptr || (count > 1 && fetched == nullptr)) return E_POINTER;
    ULONG done = 0;
    for (; done < count && position_ < items_->size(); ++done, ++position_) {
      VariantInit(&items[done]);
      IDispatch* item = (*items_)[position_].Get();
      // Each returned VARIANT owns a reference, which the caller gives up by clearing it.
      item->AddRef();
      V_VT(&items[done]) = VT_DISPATCH;
      V_DISPATCH(&items[done]) = item;
    }
    if (fetched != nullptr) *fetched = done;
    // With five items and position 3, asking for four returns two and S_FALSE.
    return done == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    // The position never passes the size, so this cannot wrap. Comparing with what is left also
    // avoids overflow from adding a huge count.
    const ULONG left = static_cast<ULONG>(items_->size()) - position_;
    position_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }
  // The clone shares the snapshot and starts at the current position; afterwards the two move
  // independently.
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    try {
      *out = new EnumVariant(items_, position_);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

 protected:
  void* Find(REFIID iid) override {
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IEnumVARIANT)) return nullptr;
    return static_cast<IEnumVARIANT*>(this);
  }

 private:
  Snapshot items_;
  ULONG position_;
};

}  // namespace

HRESULT MakeEnumVariant(std::vector<ComPtr<IDispatch>> items, IUnknown** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  try {
    auto snapshot = std::make_shared<const std::vector<ComPtr<IDispatch>>>(std::move(items));
    *out = new EnumVariant(std::move(snapshot), 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
