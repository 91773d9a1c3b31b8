// The store class: created with the published CLSID, it starts empty with its two
// locations read from the stand-in's settings; Deserialize fills it from a store file.
#pragma once

#include <windows.h>

#include <string>

#include "ivi_config_server.h"

// A new store object's IUnknown.
HRESULT CreateConfigStore(REFIID iid, void** out);
