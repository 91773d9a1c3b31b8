// The read-only objects a store hands out (driver sessions and what they hold, data
// components), each over a part of one deserialized store. Every object keeps the store
// data alive, so objects still answer after the store object is gone.
#pragma once

#include <windows.h>

#include <memory>

#include "ivi_config_server.h"
#include "platform/ivi_config_server/portable/config_store_data.h"
#include "platform/ivi_config_server/software_module_object.h"

using StoreData = std::shared_ptr<const config_store::ConfigStoreData>;
// Whatever keeps the data an object points into alive.
using Keeper = std::shared_ptr<const void>;

// A session's software module is looked up by name in `modules` when it is asked for.
HRESULT MakeDriverSession(const StoreData& store, const config_store::DriverSession* session,
                          const SoftwareModuleList& modules, IIviDriverSession** out);
// The data components of a session or module: the structure "Configurable Initial
// Settings" when `settings` is not empty.
HRESULT MakeOwnerComponents(const Keeper& keeper, const std::vector<config_store::DataComponent>* settings,
                            IIviDataComponentCollection** out);
