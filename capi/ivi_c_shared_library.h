// CIviCSharedLibrary: IviCShared_64.dll, the IVI-C session component, loaded when a C
// function first needs it instead of by the system loader when the driver loads.
//
// The driver DLL thus imports only system DLLs: registration, unregistration and COM
// use work on a machine whose IVI Shared Components were removed (an uninstall must
// still be able to load the driver to take its registration away). Only the C
// functions need the component; where it cannot be loaded they fail with a text that
// names it.
//
// An explicit load, not the linker's delay-load: a delay-loaded function that cannot be
// bound raises a structured exception at the call, which this compiler cannot catch,
// and follows the system's whole search order, the current folder included.
#pragma once

#include <windows.h>

#include <string>

#include "platform/ivi_c_shared/ivi_c_shared.h"

// Every function of the component the C layer calls: the table below and its binding
// are made from this one list.
#define QORB_IVI_C_SHARED_FUNCTIONS(X) \
  X(IviSession_New)                    \
  X(IviSession_Dispose)                \
  X(IviSession_SetDataPtr)             \
  X(IviSession_GetDataPtr)             \
  X(IviSession_Lock)                   \
  X(IviSession_Unlock)                 \
  X(IviSession_SetError)               \
  X(IviSession_GetError)               \
  X(IviSession_ClearError)

// The component's functions, bound by name.
struct IviCSharedFunctions {
#define QORB_IVI_C_SHARED_MEMBER(name) decltype(&::name) name = nullptr;
  QORB_IVI_C_SHARED_FUNCTIONS(QORB_IVI_C_SHARED_MEMBER)
#undef QORB_IVI_C_SHARED_MEMBER
};

class CIviCSharedLibrary {
 public:
  // The component's functions. The first call that finds the component binds them,
  // and they stay bound until the process ends (the module is never freed: nothing
  // may be released while the driver unloads). Null while the component cannot be
  // loaded, with the reason in *why, a text naming it; every later call tries
  // again, so a component installed meanwhile is found.
  static const IviCSharedFunctions* Functions(std::string* why);

 private:
  static const IviCSharedFunctions* Load(std::string* why);
  // The component by full path: already in the process, else beside the driver DLL,
  // else in the system's safe search (the program's folder and the system folder),
  // else in an absolute folder of PATH; never in the current folder. Null when
  // nowhere, with the most telling system error in *error.
  static HMODULE Find(DWORD* error);
  // Binds every function; false with the first one missing in *missing.
  static bool Bind(HMODULE module, IviCSharedFunctions* functions, const char** missing);
};
