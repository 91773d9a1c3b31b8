// The stand-in IVI driver type library carries nothing but its TYPELIB resource.
// Registering it (regsvr32) makes the imported interfaces resolvable by library
// identifier, as on a machine with the real component installed.
#include <windows.h>
#include <oleauto.h>

namespace {

HMODULE g_module = nullptr;

// Loads the library resource of this DLL, registering it when asked.
HRESULT LoadOwnTypeLib(REGKIND kind, ITypeLib** lib) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  return LoadTypeLibEx(path, kind, lib);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  ITypeLib* lib = nullptr;
  HRESULT hr = LoadOwnTypeLib(REGKIND_REGISTER, &lib);
  if (lib) lib->Release();
  return hr;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  ITypeLib* lib = nullptr;
  HRESULT hr = LoadOwnTypeLib(REGKIND_NONE, &lib);
  if (FAILED(hr)) return hr;
  TLIBATTR* attr = nullptr;
  hr = lib->GetLibAttr(&attr);
  if (SUCCEEDED(hr)) {
    hr = UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid,
                           attr->syskind);
    lib->ReleaseTLibAttr(attr);
  }
  lib->Release();
  return hr;
}
