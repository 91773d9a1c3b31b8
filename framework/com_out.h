// Small helpers for the framework's COM-facing outputs.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <new>
#include <string>

#include "platform/com_support/com_strings.h"

inline VARIANT_BOOL ToVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// A new BSTR of a narrow text in the thread's ANSI code page; E_OUTOFMEMORY when it cannot
// be allocated (the output is then left as it was).
inline HRESULT CopyToBstr(const std::string& text, BSTR* out) {
  try {
    *out = NarrowToBstr(text, CP_THREAD_ACP);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
