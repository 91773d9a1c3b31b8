/*
 * Works out trace file paths, save conditions and number texts purely from its arguments; the
 * caller supplies clock readings and sizes. The extension tests look only at the file part, so a
 * dot in a folder name does not count. The path builder uses these tests to complete a given name,
 * or makes a time-stamped one when none is given.
 */
#include "framework/portable/trace_file_rules.h"

#include <cstdio>
#include <cwchar>

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool HasDrive(const std::wstring& path) {
  return path.size() >= 2 && path[1] == L':' &&
         ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c; }

// Widens each char by itself without decoding, which suits only ASCII, such as the digits and
// marks of the time stamp.
std::wstring Widen(const char* ascii) {
  std::wstring out;
  for (; *ascii; ++ascii) out += static_cast<wchar_t>(*ascii);
  return out;
}

}  // namespace

std::wstring FilePartOf(const std::wstring& path) {
  // Starting behind the drive colon makes "C:log.xml" give "log.xml". A path ending in a separator
  // gives an empty text.
  std::size_t start = HasDrive(path) ? 2 : 0;
  for (std::size_t i = start; i < path.size(); ++i) {
    if (IsSeparator(path[i])) start = i + 1;
  }
  return path.substr(start);
}

bool HasExtension(const std::wstring& path) {
  return FilePartOf(path).find(L'.') != std::wstring::npos;
}

bool HasXmlExtension(const std::wstring& path) {
  const std::wstring file = FilePartOf(path);
  const std::size_t dot = file.rfind(L'.');
  // The last dot decides, and the length check keeps the loop below inside the text: "a.xm" is
  // turned away before file[dot + 3] is read.
  if (dot == std::wstring::npos || file.size() - dot != 4) return false;
  static const wchar_t kXml[] = L".xml";
  for (std::size_t i = 0; i < 4; ++i) {
    if (AsciiLower(file[dot + i]) != kXml[i]) return false;
  }
  return true;
}

bool HasFolderPart(const std::wstring& path) {
  if (HasDrive(path)) return true;
  for (wchar_t c : path) {
    if (IsSeparator(c)) return true;
  }
  return false;
}

bool IsRelativePath(const std::wstring& path) {
  // A drive without a root, as in "C:a.xml", also counts as not relative, so TraceFilePath does
  // not put the current folder before it.
  return !(HasDrive(path) || (!path.empty() && IsSeparator(path[0])));
}

std::wstring CombinePath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  if (IsSeparator(folder.back())) return folder + name;
  return folder + L"\\" + name;
}

std::wstring TraceFilePath(const std::wstring& traceName, const std::wstring& baseName,
                           const std::wstring& currentFolder, const TraceClock& t) {
  if (!traceName.empty()) {
    // Another extension is kept and added to: "run.log" becomes "run.log.xml".
    std::wstring name = HasXmlExtension(traceName) ? traceName : traceName + L".xml";
    return IsRelativePath(name) ? CombinePath(currentFolder, name) : name;
  }
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "_%04d-%02d-%02d_%02d-%02d-%02d.xml", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return CombinePath(currentFolder, baseName + Widen(stamp));
}

std::wstring StylesheetFileName(const std::wstring& name) {
  return HasExtension(name) ? name : name + L".xslt";
}

bool IsSaveDue(std::int64_t nowSeconds, std::int64_t lastSaveSeconds, std::int32_t intervalMinutes) {
  std::int64_t elapsed = nowSeconds - lastSaveSeconds;
  if (elapsed < 0) elapsed = 0;  // the clock went back: nothing has elapsed
  // Whole hours drop out: 3900 seconds are 65 minutes and leave 5, so an interval of 5 is due and
  // one of 10 is not. An interval of zero or less is due at each call.
  return (elapsed / 60) % 60 >= intervalMinutes;
}

bool ExceedsSizeMax(std::uint64_t fileSize, std::int32_t sizeMax) {
  // A file of exactly the maximum size does not exceed it. The sign is tested before the cast,
  // which would turn a negative maximum into a huge number.
  return sizeMax >= 0 && fileSize > static_cast<std::uint64_t>(sizeMax);
}

std::string FormatStartTime(const TraceClock& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%d:%d:%d:%d", t.hour, t.minute, t.second, t.millisecond);
  return text;
}

std::string FormatHresult(std::uint32_t hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

std::string FormatExecutionTime(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%e", seconds);
  return text;
}
