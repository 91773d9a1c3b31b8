// Owner of one BSTR.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace qorb::typelib_link {

class ScopedBstr {
 public:
  ScopedBstr() = default;
  ~ScopedBstr() { SysFreeString(value_); }
  ScopedBstr(const ScopedBstr&) = delete;
  ScopedBstr& operator=(const ScopedBstr&) = delete;

  BSTR* out() { return &value_; }
  BSTR get() const { return value_; }
  // The text, or the empty text for a null BSTR.
  const wchar_t* c_str() const { return value_ ? value_ : L""; }

 private:
  BSTR value_ = nullptr;
};

}  // namespace qorb::typelib_link
