#include "install_property.h"

#include <msiquery.h>

namespace qorb_setup {

std::wstring install_property(MSIHANDLE install, const wchar_t* name) {
  DWORD size = 0;
  wchar_t probe[1] = {L'\0'};
  UINT rc = MsiGetPropertyW(install, name, probe, &size);
  if (rc != ERROR_MORE_DATA && rc != ERROR_SUCCESS) return {};
  // The size comes back without the terminating null; a value that grows between the two
  // calls is asked for again.
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::wstring value(size + 1, L'\0');
    DWORD capacity = size + 1;
    rc = MsiGetPropertyW(install, name, &value[0], &capacity);
    if (rc == ERROR_SUCCESS) {
      value.resize(capacity);
      return value;
    }
    if (rc != ERROR_MORE_DATA) return {};
    size = capacity;
  }
  return {};
}

}  // namespace qorb_setup
