// An owned BSTR: freed when the owner goes, on every path.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <new>
#include <string>
#include <utility>

#include "platform/com_support/com_strings.h"

class ComBstr {
 public:
  ComBstr() = default;
  ComBstr(const ComBstr&) = delete;
  ComBstr& operator=(const ComBstr&) = delete;
  ComBstr(ComBstr&& other) noexcept : b_(other.Detach()) {}
  ComBstr& operator=(ComBstr&& other) noexcept {
    if (this != &other) {
      Reset();
      b_ = other.Detach();
    }
    return *this;
  }
  ~ComBstr() { Reset(); }

  // Takes over a BSTR the caller owns (may be null).
  static ComBstr Adopt(BSTR b) {
    ComBstr result;
    result.b_ = b;
    return result;
  }
  // Copies; throws std::bad_alloc. A null source gives a null BSTR.
  static ComBstr Copy(const wchar_t* text) {
    ComBstr result;
    if (text != nullptr) {
      result.b_ = SysAllocString(text);
      if (result.b_ == nullptr) throw std::bad_alloc();
    }
    return result;
  }
  static ComBstr CopyBstr(BSTR text) {
    ComBstr result;
    if (text != nullptr) {
      result.b_ = SysAllocStringLen(text, SysStringLen(text));
      if (result.b_ == nullptr) throw std::bad_alloc();
    }
    return result;
  }
  static ComBstr FromNarrow(const std::string& text, UINT codePage) {
    return Adopt(NarrowToBstr(text, codePage));
  }

  BSTR Get() const { return b_; }
  UINT Length() const { return b_ ? SysStringLen(b_) : 0; }
  std::string ToNarrow(UINT codePage) const { return BstrToNarrow(b_, codePage); }

  // For an out parameter: frees the current string first.
  BSTR* Out() {
    Reset();
    return &b_;
  }
  BSTR Detach() {
    BSTR b = b_;
    b_ = nullptr;
    return b;
  }
  void Reset() {
    if (b_) {
      SysFreeString(b_);
      b_ = nullptr;
    }
  }

 private:
  BSTR b_ = nullptr;
};
