// What every object of the configuration server stand-in shares: the count of live objects
// and server locks (the DLL may unload at zero), the type information its IDispatch
// serves, error information, and text conversions of store texts (UTF-8) to BSTRs.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

// Counts of live objects and server locks; the DLL can unload when it is zero.
void AddModuleReference();
void ReleaseModuleReference();
bool ModuleIsInUse();

HMODULE StandInModule();

class CriticalSection;
// One lock for the data of every writable object (software modules, published APIs,
// physical names and ranges, and the collections that hold them): an object may sit in
// several collections, so they share it. It is recursive.
CriticalSection& StoreItemLock();
// The type information of one of the stand-in's interfaces, from the DLL's own library.
HRESULT GetStandInTypeInfo(REFIID iid, ITypeInfo** info);

// Sets the thread's error information (the stand-in as source) and returns hr.
HRESULT StoreError(HRESULT hr, const std::wstring& description);

// A store text (UTF-8) as a new BSTR in *out; E_POINTER / E_OUTOFMEMORY.
HRESULT ReturnText(const std::string& text, BSTR* out);
HRESULT ReturnBool(bool value, VARIANT_BOOL* out);
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const wchar_t* text, size_t length);
