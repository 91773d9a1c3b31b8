// The objects a store hands out, each over a part of one deserialized store. Every object
// keeps the store data alive, so objects taken before a new Deserialize still answer.
#pragma once

#include <windows.h>

#include <memory>

#include "ivi_config_server.h"
#include "platform/ivi_config_server/portable/config_store_data.h"

using StoreData = std::shared_ptr<const config_store::ConfigStoreData>;

HRESULT MakeDriverSession(const StoreData& store, const config_store::DriverSession* session,
                          IIviDriverSession** out);
HRESULT MakeSoftwareModules(const StoreData& store, IIviSoftwareModuleCollection** out);
