// The stand-in IVI driver type library carries nothing but its TYPELIB resource.
// To make its interfaces resolvable by library identifier (as on a machine with the
// real component installed), register it with LoadTypeLibEx(path, REGKIND_REGISTER).
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
