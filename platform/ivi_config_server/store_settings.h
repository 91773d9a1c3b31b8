// Where the stand-in finds its store file, and reading it.
//   process-default location: environment variable IVICONFIG_STANDIN_PROCESS_DEFAULT
//   master location:          registry value MasterLocation (text) under
//                             HKEY_LOCAL_MACHINE\SOFTWARE\IviConfigServerStandIn
#pragma once

#include <windows.h>

#include <string>

std::wstring ProcessDefaultLocationSetting();
std::wstring MasterLocationSetting();

// The file's bytes; false with a reason when it cannot be read or is larger than a
// store file may be (*missing: true when there is no such file).
bool ReadStoreFile(const std::wstring& path, std::string* text, std::wstring* reason, bool* missing = nullptr);

// Writes `text` to a new file in the folder of `path` and renames it over `path` (which
// need not exist). False with a reason on any failure, the file at `path` as it was and
// the new file removed.
bool WriteStoreFileReplacing(const std::wstring& path, const std::string& text, std::wstring* reason);
