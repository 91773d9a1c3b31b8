#include "platform/ivi_config_server/enum_variant_object.h"

#include <atomic>
#include <memory>
#include <new>
#include <utility>

#include "platform/ivi_config_server/standin_module.h"

namespace {

using Snapshot = std::shared_ptr<const std::vector<ComPtr<IDispatch>>>;

class EnumVariant : public IEnumVARIANT {
 public:
  EnumVariant(Snapshot items, ULONG position) : items_(std::move(items)), position_(position) {
    AddModuleReference();
  }
  EnumVariant(const EnumVariant&) = delete;
  EnumVariant& operator=(const EnumVariant&) = delete;
  virtual ~EnumVariant() { ReleaseModuleReference(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IEnumVARIANT)) return E_NOINTERFACE;
    *out = static_cast<IEnumVARIANT*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override {
    if (items == nullptr || (count > 1 && fetched == nullptr)) return E_POINTER;
    ULONG done = 0;
    for (; done < count && position_ < items_->size(); ++done, ++position_) {
      VariantInit(&items[done]);
      IDispatch* item = (*items_)[position_].Get();
      item->AddRef();
      V_VT(&items[done]) = VT_DISPATCH;
      V_DISPATCH(&items[done]) = item;
    }
    if (fetched != nullptr) *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    const ULONG left = static_cast<ULONG>(items_->size()) - position_;
    position_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }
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

 private:
  Snapshot items_;
  ULONG position_;
  std::atomic<ULONG> references_{1};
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
