// The registration of the store class (its CLSID key, in-process, both threading models).
// The class is the one a real IVI Configuration Server registers, so the stand-in takes it
// only when no other server holds it, and gives back only what it holds itself.
#pragma once

#include <windows.h>

#include <string>

// Who holds the store class's key now.
enum class StoreClassHolder {
  kNobody,      // no key, or a key that names no server and holds nothing of one
  kThisModule,  // InprocServer32 names the file `modulePath` names (NamesSameFile)
  kOther,       // anything else: another server's key is left alone
};

StoreClassHolder FindStoreClassHolder(const std::wstring& modulePath);

// Writes the class key for `modulePath`. HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS) when
// another server holds the class, with the registry untouched; SELFREG_E_CLASS when a
// write fails.
HRESULT RegisterStoreClass(const std::wstring& modulePath);

// Removes the class key when it names `modulePath`; leaves any other key as it is. S_OK
// both ways (this module is not registered afterwards); SELFREG_E_CLASS when the removal
// fails.
HRESULT UnregisterStoreClass(const std::wstring& modulePath);
