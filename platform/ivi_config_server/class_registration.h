// The registration of the store class (its CLSID key, in-process, both threading models,
// and a TypeLib key naming the stand-in's type library).
// The class is the one a real IVI Configuration Server registers, so the stand-in takes it
// only when no other server holds it, and gives back only what it holds itself.
#pragma once

#include <windows.h>

#include <string>

// Who holds the store class's key now.
enum class StoreClassHolder {
  kNobody,      // no key, or a key that names no server and holds nothing of one (a TypeLib
                //   key naming the stand-in's own library aside)
  kThisModule,  // InprocServer32 names the file `modulePath` names (NamesSameFile)
  kOther,       // anything else: another server's key is left alone
};

StoreClassHolder FindStoreClassHolder(const std::wstring& modulePath);

// Writes the class key for `modulePath`. HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS) when
// another server holds the class, with the registry untouched; SELFREG_E_CLASS when a
// write fails.
HRESULT RegisterStoreClass(const std::wstring& modulePath);

// When the class key names `modulePath` (NamesSameFile), takes away what registration
// wrote: the server's path and threading model, the description while it is the
// stand-in's, the TypeLib key while it names the stand-in's library, then the server key and the class key each only when nothing else is in it.
// Whatever another server keeps beside them stays, and any other class key is left as it
// is. S_OK both ways (this module is not registered afterwards); SELFREG_E_CLASS when a
// removal fails.
HRESULT UnregisterStoreClass(const std::wstring& modulePath);
