// The classes the stand-in serves: the store class and the four classes an installer
// makes objects of (IviSoftwareModule, IviPublishedAPI, IviPhysicalName,
// IviPhysicalRange), one table for creation and registration.
#pragma once

#include <windows.h>

#include <string>

// A new object of `clsid`; CLASS_E_CLASSNOTAVAILABLE for a class that is not served here.
HRESULT CreateStandInObject(REFCLSID clsid, REFIID iid, void** out);
bool ServesClass(REFCLSID clsid);

// The four object classes' keys (CLSID\{..} with the description, InprocServer32 naming
// `modulePath` with ThreadingModel Both, TypeLib) and the type library. A failure takes
// back what was written. SELFREG_E_CLASS / SELFREG_E_TYPELIB.
HRESULT RegisterObjectClasses(const std::wstring& modulePath);
// Takes back the keys of each class whose server is `modulePath`, and the type library
// while it is registered from `modulePath`; what names another file stays.
HRESULT UnregisterObjectClasses(const std::wstring& modulePath);
