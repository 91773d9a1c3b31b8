// The read-only objects a store hands out (driver sessions and what they hold, data
// components), each over a part of one deserialized store. Every object keeps the store
// data alive, so objects still answer after the store object is gone.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ivi_config_server.h"
#include "platform/ivi_config_server/portable/config_store_data.h"
#include "platform/ivi_config_server/software_module_object.h"

using StoreData = std::shared_ptr<const config_store::ConfigStoreData>;
// Whatever keeps the data an object points into alive.
using Keeper = std::shared_ptr<const void>;

// The name of the software module each session of a store holds (by the sessions' order
// in the store data; empty for none), changed through the sessions' SoftwareModule and
// read and written under the store's item lock.
using SessionModules = std::shared_ptr<std::vector<std::string>>;

// Session `index` of the store. Its software module is looked up by the name it holds
// in `modules` when it is asked for; it is set to one of `modules` or to none.
HRESULT MakeDriverSession(const StoreData& store, std::size_t index, const SoftwareModuleList& modules,
                          const SessionModules& held, IIviDriverSession** out);
// The data components of a session or module: the structure "Configurable Initial
// Settings" when `settings` is not empty.
HRESULT MakeOwnerComponents(const Keeper& keeper, const std::vector<config_store::DataComponent>* settings,
                            IIviDataComponentCollection** out);
