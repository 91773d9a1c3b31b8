// The stand-in IVI driver type library carries its TYPELIB resource and registers
// it when asked (regsvr32), so that its interfaces resolve by library identifier
// and marshal across apartments, as on a machine with the real component installed.
#include <windows.h>
#include <oleauto.h>

#include <new>
#include <string>

namespace {

HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

std::wstring ThisPath() {
  wchar_t path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(ThisModule(), path, MAX_PATH * 4);
  return length == 0 || length == MAX_PATH * 4 ? std::wstring() : std::wstring(path, length);
}

// The library of this DLL and the path it was loaded from.
HRESULT LoadOwnLibrary(std::wstring* path, ITypeLib** lib) {
  *path = ThisPath();
  if (path->empty()) return E_UNEXPECTED;
  return LoadTypeLibEx(path->c_str(), REGKIND_NONE, lib);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}

STDAPI DllRegisterServer() {
  try {
    std::wstring path;
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadOwnLibrary(&path, &lib);
    if (FAILED(hr)) return hr;
    std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
    hr = RegisterTypeLib(lib, &path[0], &folder[0]);
    lib->Release();
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

STDAPI DllUnregisterServer() {
  try {
    std::wstring path;
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadOwnLibrary(&path, &lib);
    if (FAILED(hr)) return hr;
    TLIBATTR* attr = nullptr;
    if (SUCCEEDED(hr = lib->GetLibAttr(&attr))) {
      hr = UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid,
                             attr->syskind);
      lib->ReleaseTLibAttr(attr);
    }
    lib->Release();
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}
