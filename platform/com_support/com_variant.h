// An owned VARIANT: cleared when the owner goes, on every path.
#pragma once

#include <windows.h>
#include <oleauto.h>

class ComVariant {
 public:
  ComVariant() { VariantInit(&v_); }
  ComVariant(const ComVariant&) = delete;
  ComVariant& operator=(const ComVariant&) = delete;
  ~ComVariant() { VariantClear(&v_); }

  VARIANT* Get() { return &v_; }
  const VARIANT* Get() const { return &v_; }
  VARTYPE Type() const { return V_VT(&v_); }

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
