// An owned VARIANT: cleared when the owner goes, on every path.
#pragma once

#include <windows.h>
#include <oleauto.h>

class ComVariant {
 public:
  ComVariant() { VariantInit(&v_); }
  ComVariant(const ComVariant&) = delete;
  ComVariant& operator=(const ComVariant&) = delete;
  // A move leaves the source empty (VT_EMPTY).
  ComVariant(ComVariant&& other) noexcept : v_(other.v_) { VariantInit(&other.v_); }
  ComVariant& operator=(ComVariant&& other) noexcept {
    if (this != &other) {
      VariantClear(&v_);
      v_ = other.v_;
      VariantInit(&other.v_);
    }
    return *this;
  }
  ~ComVariant() { VariantClear(&v_); }

  // Takes over the value of a caller's VARIANT, which is left empty.
  static ComVariant Adopt(VARIANT* source) {
    ComVariant result;
    if (source != nullptr) {
      result.v_ = *source;
      VariantInit(source);
    }
    return result;
  }

  VARIANT* Get() { return &v_; }
  const VARIANT* Get() const { return &v_; }
  VARTYPE Type() const { return V_VT(&v_); }

  // For an out parameter: clears the current value first.
  VARIANT* Out() {
    VariantClear(&v_);
    return &v_;
  }
  // Replaces the value by a copy of source (VariantCopy's result).
  HRESULT CopyFrom(const VARIANT* source) {
    return VariantCopy(&v_, const_cast<VARIANT*>(source));
  }
  HRESULT Clear() { return VariantClear(&v_); }
  // Moves the value to a caller's VARIANT, which must be empty or cleared.
  void Detach(VARIANT* destination) {
    *destination = v_;
    VariantInit(&v_);
  }

 private:
  VARIANT v_;
};
