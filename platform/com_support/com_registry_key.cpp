/*
 * Turns registry statuses into HRESULTs and removes keys that hold nothing.
 * DeleteRegistryKeysIfEmpty hands each path to DeleteRegistryKeyIfEmpty, which counts the key's
 * content before deleting it.
 */
#include "platform/com_support/com_registry_key.h"

HRESULT RegistryResult(LONG status) {
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

bool RegistryGone(LONG status) { return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND; }

HRESULT RegistryRemovalResult(LONG status) {
  return RegistryGone(status) ? S_OK : RegistryResult(status);
}

LONG RegistryKeyContent(HKEY key, DWORD* subkeys, DWORD* values) {
  return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, subkeys, nullptr, nullptr, values,
                          nullptr, nullptr, nullptr, nullptr);
}

bool RegistryKeyIsEmpty(HKEY key) {
  DWORD subkeys = 0, values = 0;
  return RegistryKeyContent(key, &subkeys, &values) == ERROR_SUCCESS && subkeys == 0 &&
         values == 0;
}

LONG DeleteRegistryKeyIfEmpty(HKEY root, const std::wstring& path) {
  ComRegistryKey key;
  const LONG opened = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Out());
  if (opened == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (opened != ERROR_SUCCESS) return opened;
  DWORD subkeys = 0, values = 0;
  const LONG queried = RegistryKeyContent(key.Get(), &subkeys, &values);
  if (queried != ERROR_SUCCESS) return queried;
  // The handle goes before the deletion, since a deleted key lingers until its last handle is
  // closed.
  key.Close();
  // The values must be checked here: RegDeleteKeyW refuses a key with subkeys but deletes one that
  // still has values.
  if (subkeys != 0 || values != 0) return ERROR_SUCCESS;
  const LONG deleted = RegDeleteKeyW(root, path.c_str());
  return RegistryGone(deleted) ? ERROR_SUCCESS : deleted;
}

HRESULT DeleteRegistryKeysIfEmpty(HKEY root, const std::vector<std::wstring>& innermostFirst) {
  // With A\B before A, removing B can take A's subkey count from 1 to 0, so A goes next.
  for (const std::wstring& path : innermostFirst) {
    const HRESULT hr = RegistryResult(DeleteRegistryKeyIfEmpty(root, path));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}
