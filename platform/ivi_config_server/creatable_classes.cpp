/*
 * Maps class identifiers to creation functions and writes or removes their registry entries, all
 * driven by one table. Creation finds the row for a CLSID and calls its function. Registration
 * covers just the rows marked as object classes, then the type library, and calls the unregister
 * path if a step fails. Unregistering first compares the registered file with the given module
 * path, so that entries belonging to another file are left alone.
 */
#include "platform/ivi_config_server/creatable_classes.h"

#include <objbase.h>
#include <olectl.h>
#include <oleauto.h>

#include "ivi_config_server.h"
#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_registry_key.h"
#include "platform/com_support/com_same_file.h"
#include "platform/com_support/com_type_lib_registration.h"
#include "platform/ivi_config_server/config_store_object.h"
#include "platform/ivi_config_server/dual_object.h"
#include "platform/ivi_config_server/physical_name_object.h"
#include "platform/ivi_config_server/physical_range_object.h"
#include "platform/ivi_config_server/published_api_object.h"
#include "platform/ivi_config_server/software_module_object.h"

namespace {

// On success the count goes from 1 to 2 with the query and back to 1 with Release, leaving the
// caller's reference. When the query fails, Release takes it from 1 to 0 and the object is
// deleted.
template <class Object>
HRESULT Create(REFIID iid, void** out) {
  Object* object = nullptr;
  HRESULT hr = MakeObject<Object>(&object);
  if (FAILED(hr)) return hr;
  hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

struct ServedClass {
  const CLSID* clsid;
  const wchar_t* description;  // registered as the class key's default value
  HRESULT (*create)(REFIID, void**);
  bool objectClass;  // one of the four registered by RegisterObjectClasses
};

// RegisterClass builds a string from the description, so a row may leave it null only while its
// last field is false, as the store class does. A new row is picked up by creation, ServesClass
// and, if marked, registration.
const ServedClass kClasses[] = {
    {&CLSID_IviConfigStore, nullptr, &CreateConfigStore, false},
    {&CLSID_IviSoftwareModule, L"IVI software module (stand-in)", &Create<SoftwareModuleObject>, true},
    {&CLSID_IviPublishedAPI, L"IVI published API (stand-in)", &Create<PublishedApiObject>, true},
    {&CLSID_IviPhysicalName, L"IVI physical name (stand-in)", &Create<PhysicalNameObject>, true},
    {&CLSID_IviPhysicalRange, L"IVI physical range (stand-in)", &Create<PhysicalRangeObject>, true},
};

std::wstring GuidText(REFGUID guid) {
  // A GUID in braces takes 38 characters and a terminator, so 40 is enough.
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return text;
}

// The size is in bytes and includes the terminator: "Both" gives (4 + 1) * 2 = 10. A null name
// sets the key's default value.
LONG SetText(HKEY key, const wchar_t* name, const std::wstring& value) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// Creates the key and any missing parents, or opens the key if it exists, and overwrites the
// value.
LONG WriteKey(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  ComRegistryKey key;
  LONG result = RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.Out(), nullptr);
  if (result == ERROR_SUCCESS) result = SetText(key.Get(), name, value);
  return result;
}

// Stops at the first failed write and does not undo the earlier ones; that is left to the caller.
// The registry's own error code is replaced by the self-registration one.
HRESULT RegisterClass(const ServedClass& served, const std::wstring& modulePath) {
  const std::wstring classPath = L"CLSID\\" + GuidText(*served.clsid);
  LONG result = WriteKey(classPath, nullptr, served.description);
  if (result == ERROR_SUCCESS) result = WriteKey(classPath + L"\\InprocServer32", nullptr, modulePath);
  if (result == ERROR_SUCCESS) result = WriteKey(classPath + L"\\InprocServer32", L"ThreadingModel", L"Both");
  if (result == ERROR_SUCCESS) result = WriteKey(classPath + L"\\TypeLib", nullptr, GuidText(LIBID_IviConfigServerStandIn));
  return result == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

// The path a class key's server names, empty for none.
std::wstring ServerOf(const std::wstring& classPath) {
  wchar_t path[MAX_PATH + 1];
  DWORD bytes = sizeof path;
  // A path too long for the buffer also fails here and so counts as no server.
  if (RegGetValueW(HKEY_CLASSES_ROOT, (classPath + L"\\InprocServer32").c_str(), nullptr, RRF_RT_REG_SZ, nullptr,
                   path, &bytes) != ERROR_SUCCESS) {
    return std::wstring();
  }
  return path;
}

// A value that is already absent counts as removed, so unregistering can be repeated or run over a
// partial registration.
bool Gone(LONG status) { return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND; }

HRESULT UnregisterClass(const ServedClass& served, const std::wstring& modulePath) {
  const std::wstring classPath = L"CLSID\\" + GuidText(*served.clsid);
  const std::wstring server = ServerOf(classPath);
  // A class without a server, or with another file as its server, is left untouched and reported
  // as success.
  if (server.empty() || !NamesSameFile(server, modulePath)) return S_OK;
  const std::wstring serverPath = classPath + L"\\InprocServer32";
  const std::wstring typeLibPath = classPath + L"\\TypeLib";
  // In the lines that follow, the deletion stands to the left of && so that it runs even after an
  // earlier one failed; the other order would skip it.
  bool removed = Gone(RegDeleteKeyValueW(HKEY_CLASSES_ROOT, serverPath.c_str(), nullptr));
  removed = Gone(RegDeleteKeyValueW(HKEY_CLASSES_ROOT, serverPath.c_str(), L"ThreadingModel")) && removed;
  removed = Gone(RegDeleteKeyValueW(HKEY_CLASSES_ROOT, typeLibPath.c_str(), nullptr)) && removed;
  removed = Gone(RegDeleteKeyValueW(HKEY_CLASSES_ROOT, classPath.c_str(), nullptr)) && removed;
  // The subkeys come before the class key, which is not empty while they exist.
  removed = SUCCEEDED(DeleteRegistryKeysIfEmpty(HKEY_CLASSES_ROOT, {serverPath, typeLibPath, classPath})) && removed;
  return removed ? S_OK : SELFREG_E_CLASS;
}

// True when the stand-in's library is registered from `modulePath`.
bool LibraryRegisteredFrom(const std::wstring& modulePath) {
  BSTR path = nullptr;
  if (FAILED(QueryPathOfRegTypeLib(LIBID_IviConfigServerStandIn, 1, 0, LOCALE_NEUTRAL, &path))) return false;
  // The comparison must be finished before the string is freed below.
  const bool same = path != nullptr && NamesSameFile(std::wstring(path, SysStringLen(path)), modulePath);
  SysFreeString(path);
  return same;
}

}  // namespace

HRESULT CreateStandInObject(REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  for (const ServedClass& served : kClasses) {
    if (IsEqualCLSID(clsid, *served.clsid)) return served.create(iid, out);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

bool ServesClass(REFCLSID clsid) {
  for (const ServedClass& served : kClasses) {
    if (IsEqualCLSID(clsid, *served.clsid)) return true;
  }
  return false;
}

HRESULT RegisterObjectClasses(const std::wstring& modulePath) {
  HRESULT hr = S_OK;
  for (const ServedClass& served : kClasses) {
    // After one failure the remaining rows are passed over, and hr keeps the first error.
    if (served.objectClass && SUCCEEDED(hr)) hr = RegisterClass(served, modulePath);
  }
  if (SUCCEEDED(hr) && FAILED(RegisterModuleTypeLib(false))) hr = SELFREG_E_TYPELIB;
  // The result of the undo is dropped so that the caller sees why registration failed.
  if (FAILED(hr)) UnregisterObjectClasses(modulePath);
  return hr;
}

HRESULT UnregisterObjectClasses(const std::wstring& modulePath) {
  HRESULT hr = S_OK;
  // A failure here does not stop the loop below. If a class fails too, its code replaces the type
  // library's.
  if (LibraryRegisteredFrom(modulePath) && FAILED(UnregisterModuleTypeLib(false))) hr = SELFREG_E_TYPELIB;
  for (const ServedClass& served : kClasses) {
    if (served.objectClass && FAILED(UnregisterClass(served, modulePath))) hr = SELFREG_E_CLASS;
  }
  return hr;
}
