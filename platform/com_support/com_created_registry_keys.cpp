#include "platform/com_support/com_created_registry_keys.h"

namespace {

// A key of the path that is there already is only opened to be read, never created
// again, so a registration whose keys are all there needs no right to create below them;
// a key that is missing still needs that right on the key it is made in.
bool KeyExists(HKEY root, const std::wstring& path) {
  ComRegistryKey key;
  return RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, key.Out()) == ERROR_SUCCESS;
}

}  // namespace

HRESULT ComCreatedRegistryKeys::Create(const std::wstring& path, REGSAM access,
                                       ComRegistryKey* key) {
  // One key at a time: the disposition speaks of the last key of a path alone.
  for (std::size_t end = 0; end != std::wstring::npos;) {
    end = path.find(L'\\', end + 1);
    const std::wstring step = path.substr(0, end);
    const bool innermost = end == std::wstring::npos;
    if (!innermost && KeyExists(root_, step)) continue;
    ComRegistryKey made;
    DWORD disposition = 0;
    const LONG status =
        RegCreateKeyExW(root_, step.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        innermost ? access : KEY_QUERY_VALUE, nullptr,
                        innermost ? key->Out() : made.Out(), &disposition);
    if (status != ERROR_SUCCESS) return RegistryResult(status);
    if (disposition == REG_CREATED_NEW_KEY) created_.insert(created_.begin(), step);
  }
  return S_OK;
}

HRESULT ComCreatedRegistryKeys::RemoveEmpty() const {
  return DeleteRegistryKeysIfEmpty(root_, created_);
}
