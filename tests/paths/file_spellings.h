// One table of the ways a registry entry can spell a file's full path, each with whether
// the system reaches that very file through it. NamesSameFile is tested on the table
// directly, and every registration that must know its own file under any spelling runs
// the same rows.
//
// Whoever runs the table makes the file's folder the current one first (so that a bare
// or drive-relative name would find the file, and must still not count), and gives a
// copy of the file in another folder: another installation of the same file.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tests/paths/path_spellings.h"

namespace qorb::test {

struct FileSpelling {
  const char* what;
  // The spelling, from the file's full long path and its copy's.
  std::wstring (*spell)(const std::wstring& file, const std::wstring& copy);
  bool sameFile;  // the system reaches the file itself through it
};

// A failing case is named by its row.
inline void PrintTo(const FileSpelling& row, std::ostream* out) { *out << row.what; }

// Backslashes turned into forward slashes.
inline std::wstring WithSlashes(std::wstring path) {
  for (wchar_t& c : path) c = c == L'\\' ? L'/' : c;
  return path;
}

// A detour out of the file's folder and back into it, with backslashes.
inline std::wstring WithBackslashDetour(const std::wstring& path) {
  return Folder(path) + L"\\..\\" + FileName(Folder(path)) + L"\\" + FileName(path);
}

inline const std::vector<FileSpelling>& FileSpellings() {
  using S = const std::wstring&;
  static const std::vector<FileSpelling> rows = {
      {"in capitals", [](S file, S) { return InCapitals(file); }, true},
      {"by its short name", [](S file, S) { return ShortForm(file); }, true},
      {"with the \\\\?\\ prefix", [](S file, S) { return Verbatim(file); }, true},
      {"by its short name with the \\\\?\\ prefix",
       [](S file, S) { return Verbatim(ShortForm(file)); }, true},
      {"through forward slashes and a detour", [](S file, S) { return WithDetour(file); }, true},
      {"quoted", [](S file, S) { return L"\"" + file + L"\""; }, true},
      {"quoted, with blanks around", [](S file, S) { return L"  \"" + file + L"\" "; }, true},
      {"another file", [](S, S) { return std::wstring(L"C:\\Other\\QORBRTDSimulator.dll"); },
       false},
      {"a file of the same name in another folder",
       [](S file, S) { return Folder(file) + L"\\sub\\" + FileName(file); }, false},
      {"a copy of the file in another folder", [](S, S copy) { return copy; }, false},
      {"the bare file name", [](S file, S) { return FileName(file); }, false},
      {"the bare file name with the \\\\?\\ prefix",
       [](S file, S) { return Verbatim(FileName(file)); }, false},
      {"the file name on the drive's current folder with the \\\\?\\ prefix",
       [](S file, S) { return Verbatim(file.substr(0, 2) + FileName(file)); }, false},
      // Behind the prefix the system takes the name as written.
      {"forward slashes behind the \\\\?\\ prefix",
       [](S file, S) { return Verbatim(WithSlashes(file)); }, false},
      {"a detour behind the \\\\?\\ prefix",
       [](S file, S) { return Verbatim(WithBackslashDetour(file)); }, false},
  };
  return rows;
}

}  // namespace qorb::test
