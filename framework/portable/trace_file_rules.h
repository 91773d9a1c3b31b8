// Rules of the trace file that need no system call: its name, the stylesheet's name, when
// the file is saved and when it is too large, and the formats of the record's numbers.
// Paths are Windows paths ("\" or "/" separators, "X:" drives).
#pragma once

#include <cstdint>
#include <string>

struct TraceClock {
  int year, month, day, hour, minute, second, millisecond;
};

// The file part of a path: the text after its last "\", "/" or drive colon.
std::wstring FilePartOf(const std::wstring& path);
// True when the file part has a "." (an extension, possibly empty).
bool HasExtension(const std::wstring& path);
// True when the extension of the file part is ".xml" in any case.
bool HasXmlExtension(const std::wstring& path);
// True for a path with a folder part ("\", "/" or a drive).
bool HasFolderPart(const std::wstring& path);
// False for a path that starts at a root ("\", "/") or names a drive ("C:").
bool IsRelativePath(const std::wstring& path);
// folder + "\" + name, without doubling a separator the folder already ends with.
std::wstring CombinePath(const std::wstring& folder, const std::wstring& name);

// The trace file's path: the trace name (".xml" appended unless it already has that
// extension; placed in currentFolder when relative) or, when it is empty,
// baseName + "_" + local time "%Y-%m-%d_%H-%M-%S" + ".xml" in currentFolder.
std::wstring TraceFilePath(const std::wstring& traceName, const std::wstring& baseName,
                           const std::wstring& currentFolder, const TraceClock& localTime);
// The stylesheet's file name: ".xslt" added when the name has no extension at all.
std::wstring StylesheetFileName(const std::wstring& name);

// A save is due when the minutes part (whole minutes modulo 60) of the time since the last
// save reaches the interval; so an interval of 60 or more never saves.
bool IsSaveDue(std::int64_t nowSeconds, std::int64_t lastSaveSeconds, std::int32_t intervalMinutes);
// A negative maximum never stops the trace.
bool ExceedsSizeMax(std::uint64_t fileSize, std::int32_t sizeMax);

std::string FormatStartTime(const TraceClock& localTime);  // "9:5:3:7"
std::string FormatHresult(std::uint32_t hr);                // "0x80047058"
std::string FormatExecutionTime(double seconds);            // "%e"
