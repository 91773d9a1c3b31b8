// The IVI Configuration Store as the session configuration finds it: the store object of
// the machine, and the driver session or software module of a name. Only the published
// identifiers are relied on (the store class, the store interface, the structure and the
// four typed data components); members are read through ConfigStoreReader. A failure of
// these lookups only means that there is nothing to find, and leaves no error information.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "platform/com_support/com_ptr.h"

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

// The machine's store, deserialized from its process-default or else its master
// location; a failure on the way is no store.
HRESULT OpenConfigStore(ComPtr<IDispatch>* store);
// The driver session of a name (logical names are resolved by the store); none on a
// store error.
ComPtr<IIviDriverSession> FindDriverSession(IDispatch* store, const std::string& name);
// The software module of a name; none on a store error.
ComPtr<IIviSoftwareModule> FindSoftwareModule(IDispatch* store, const std::string& name);

}  // namespace config_store_access
