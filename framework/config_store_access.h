// The IVI Configuration Store as the session configuration reads it. Only the published
// identifiers are relied on (the store class, the store interface, the structure and the
// four typed data components); every member is called by name through IDispatch, which
// the server's interfaces offer as dual interfaces, so nothing depends on a server's
// table layout. A failing store call returns its HRESULT with the thread's error
// information set to the store's own description.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <cstdint>
#include <string>

#include "platform/com_support/com_ptr.h"
#include "platform/com_support/com_variant.h"

// The store's objects that the configuration passes between its steps: dual interfaces
// reached through their IDispatch part.
struct IIviDriverSession : IDispatch {};
struct IIviSoftwareModule : IDispatch {};
struct IIviStructure : IDispatch {};
__CRT_UUID_DECL(IIviStructure, 0x52272C89, 0x903E, 0x11D5, 0x8F, 0x90, 0x00, 0x60, 0xB0, 0xFC, 0x93, 0x26)

namespace config_store_access {

// The published identifiers of the typed data components.
extern const IID kIidIviBoolean;
extern const IID kIidIviReal;
extern const IID kIidIviInteger;
extern const IID kIidIviString;

// A member read (or a method called) by name with no or one argument. An object result
// that is empty or null gives an empty reference and S_OK.
HRESULT GetValue(IDispatch* object, const wchar_t* member, VARIANT* result,
                 const VARIANT* argument = nullptr);
HRESULT GetObject(IDispatch* object, const wchar_t* member, ComPtr<IDispatch>* result,
                  const VARIANT* argument = nullptr);
// Texts come back in the thread's ANSI code page.
HRESULT GetText(IDispatch* object, const wchar_t* member, std::string* text);
HRESULT GetBool(IDispatch* object, const wchar_t* member, bool* value);
HRESULT GetLong(IDispatch* object, const wchar_t* member, std::int32_t* value);

// A collection's Count, and its Item by 1-based index or by name.
HRESULT GetCount(IDispatch* collection, std::int32_t* count);
HRESULT GetItem(IDispatch* collection, std::int32_t index, ComPtr<IDispatch>* item);
HRESULT GetItem(IDispatch* collection, const std::wstring& name, ComPtr<IDispatch>* item);

// The object's interface `iid`, called through that interface's own IDispatch part.
HRESULT QueryDual(IUnknown* object, const IID& iid, ComPtr<IDispatch>* result);

// The machine's store, deserialized from its process-default or else its master
// location; a failure on the way is no store (and leaves no error information).
HRESULT OpenConfigStore(ComPtr<IDispatch>* store);
// The driver session of a name (logical names are resolved by the store); none on a
// store error, which is not reported.
ComPtr<IIviDriverSession> FindDriverSession(IDispatch* store, const std::string& name);
// The software module of a name; none on a store error.
ComPtr<IIviSoftwareModule> FindSoftwareModule(IDispatch* store, const std::string& name);

}  // namespace config_store_access
