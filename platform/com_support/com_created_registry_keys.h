// The keys along one path that one registration created, as RegCreateKeyEx's disposition
// tells, so that a registration that fails after making them takes back its own keys and
// never a key that was there before it (another installation's, or one a user made).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/com_support/com_registry_key.h"

class ComCreatedRegistryKeys {
 public:
  // root: the key the paths are below (not owned).
  explicit ComCreatedRegistryKeys(HKEY root) : root_(root) {}

  // Creates the keys of `path` that are missing, the outermost first, and opens the
  // innermost into `key` with `access`. A key of the path that is there already is only
  // looked at, so no right to create below it is needed unless a key is made there. What
  // it created is remembered also when a later key of the path cannot be made.
  HRESULT Create(const std::wstring& path, REGSAM access, ComRegistryKey* key);

  // Removes, the innermost first, each key that Create made and that holds nothing now.
  HRESULT RemoveEmpty() const;

 private:
  HKEY root_;
  std::vector<std::wstring> created_;  // the innermost first
};
