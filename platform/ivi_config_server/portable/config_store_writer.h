// The writing side of the store file format (config_store_file.h): a store as text that
// reads back as the same store. Every entry and value is written; comments and the order
// of sections of different kinds are not kept (sections come kind by kind, each kind in
// the order the store holds them).
#pragma once

#include <string>

#include "platform/ivi_config_server/portable/config_store_data.h"

namespace config_store {

// The store's text. Single-valued keys whose text is empty are left out (they read back
// empty); a session's six options are always written.
std::string WriteStoreFile(const ConfigStoreData& store);

// True when `text` is `store`'s text and reads back as the same store; otherwise false with
// the reason (a name or value the format cannot carry, such as a line break, blanks at its
// ends, or "=" in a name written before one; two items of one name; a broken reference).
bool WriteCheckedStoreFile(const ConfigStoreData& store, std::string* text, std::string* reason);

// What the format can carry: a name of a section or of an item written in a key.
bool IsWritableName(const std::string& name, bool inKey);
bool IsWritableText(const std::string& text);

}  // namespace config_store
