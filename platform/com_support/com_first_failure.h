// The result of steps that all run whatever an earlier one gave (an unregistration takes
// back what it can even where one part is missing): the first failure, else S_OK.
#pragma once

#include <windows.h>

class ComFirstFailure {
 public:
  void Keep(HRESULT hr) {
    if (SUCCEEDED(first_) && FAILED(hr)) first_ = hr;
  }
  HRESULT Result() const { return first_; }

 private:
  HRESULT first_ = S_OK;
};
