// Runs code that may throw at a COM boundary and turns what it throws into an
// HRESULT: std::bad_alloc is E_OUTOFMEMORY, anything else E_UNEXPECTED. Nothing
// escapes into the caller.
#pragma once

#include <windows.h>

#include <new>

template <class Body>
HRESULT ComGuardedCall(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}
