// Where the stand-in finds its store file, and reading it.
//   process-default location: environment variable IVICONFIG_STANDIN_PROCESS_DEFAULT
//   master location:          registry value MasterLocation (text) under
//                             HKEY_LOCAL_MACHINE\SOFTWARE\IviConfigServerStandIn
#pragma once

#include <windows.h>

#include <string>

std::wstring ProcessDefaultLocationSetting();
std::wstring MasterLocationSetting();

// The file's bytes, read with the file open to a writer's replacement; false with a reason when it cannot be read or is larger than a
// store file may be (*missing: true when there is no such file).
bool ReadStoreFile(const std::wstring& path, std::string* text, std::wstring* reason, bool* missing = nullptr);

// Writes `text` to a new file in the folder of `path` and puts it in the place of `path`
// (ReplaceFile, which keeps the file's access rights; a rename where there is no file yet).
// A reader that has the file open does not stop it. New files that writers stopped on the
// way left beside `path` go first. False with a reason on any failure, the file at `path`
// as it was and the new file removed.
bool WriteStoreFileReplacing(const std::wstring& path, const std::string& text, std::wstring* reason);
