/*
 * Finds the module that contains this code from the address of one of its own functions, and reads
 * that module's path into a buffer that grows until it fits.
 */
#include "platform/com_support/com_code_module.h"

#include <new>

HMODULE ComCodeModule() {
  HMODULE module = nullptr;
  // UNCHANGED_REFCOUNT takes no reference, so callers must not free the handle.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ComCodeModule), &module);
  return module;
}

std::wstring ComCodeModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(path.size());
    const DWORD length = GetModuleFileNameW(ComCodeModule(), &path[0], size);
    if (length == 0) return std::wstring();
    // A cut-off path returns the full buffer size, so only a smaller length is complete; the
    // buffer then goes from 260 to 520 and on.
    if (length < size) {
      path.resize(length);
      return path;
    }
    if (size >= 32768) throw std::bad_alloc();  // longer than any Windows path
    path.resize(size * 2);
  }
}
