// One table of the ways a registry entry can spell a file's full path, each with whether
// the system reaches that very file through it. NamesSameFile is tested on the table
// directly, every registration that must know its own file under any spelling runs the
// same rows, and the column sameFile is checked against the system itself: each row's
// path opened, and the file it opens compared with the file (com_same_file_test.cpp).
//
// Whoever runs the table makes the file's folder the current one first (so that a bare
// or drive-relative name would find the file, and must still not count), and gives a
// copy of the file in another folder: another installation of the same file. The check
// against the system runs from the copy's folder, where such a name reaches the copy.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tests/paths/path_spellings.h"

namespace qorb::test {

// How an entry holds the path: as it is, or in double quotes (blanks around them
// allowed), which its reader takes off before it hands the path to the system.
enum class Quoting { kNone, kQuoted, kQuotedWithBlanksAround };

struct FileSpelling {
  const char* what;
  // The path the system is handed, from the file's full long path and its copy's.
  std::wstring (*path)(const std::wstring& file, const std::wstring& copy);
  bool sameFile;  // the system reaches the file itself through it
  Quoting quoting = Quoting::kNone;

  // The entry's text: the path as the row quotes it.
  std::wstring Spell(const std::wstring& file, const std::wstring& copy) const {
    const std::wstring p = path(file, copy);
    if (quoting == Quoting::kQuoted) return L"\"" + p + L"\"";
    if (quoting == Quoting::kQuotedWithBlanksAround) return L"  \"" + p + L"\" ";
    return p;
  }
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

// The file's name with `end` after it, in a folder whose name has `folderEnd` after it.
inline std::wstring WithEnds(const std::wstring& path, const wchar_t* folderEnd,
                             const wchar_t* end) {
  return Folder(path) + folderEnd + L"\\" + FileName(path) + end;
}

inline const std::vector<FileSpelling>& FileSpellings() {
  using S = const std::wstring&;
  using Q = Quoting;
  static const std::vector<FileSpelling> rows = {
      {"in capitals", [](S file, S) { return InCapitals(file); }, true},
      {"by its short name", [](S file, S) { return ShortForm(file); }, true},
      {"with the \\\\?\\ prefix", [](S file, S) { return Verbatim(file); }, true},
      {"by its short name with the \\\\?\\ prefix",
       [](S file, S) { return Verbatim(ShortForm(file)); }, true},
      {"through forward slashes and a detour", [](S file, S) { return WithDetour(file); }, true},
      // Without the prefix the system drops dots and blanks at a name's end and
      // empty names.
      {"with a dot after it", [](S file, S) { return WithEnds(file, L"", L"."); }, true},
      {"with a blank after it", [](S file, S) { return WithEnds(file, L"", L" "); }, true},
      {"with two backslashes before its name",
       [](S file, S) { return WithEnds(file, L"\\", L""); }, true},
      {"quoted", [](S file, S) { return file; }, true, Q::kQuoted},
      {"quoted, with blanks around", [](S file, S) { return file; }, true,
       Q::kQuotedWithBlanksAround},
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
      {"a dot after it behind the \\\\?\\ prefix",
       [](S file, S) { return Verbatim(WithEnds(file, L"", L".")); }, false},
      {"a blank after it behind the \\\\?\\ prefix",
       [](S file, S) { return Verbatim(WithEnds(file, L"", L" ")); }, false},
      {"quoted, a blank after it inside the quotes behind the \\\\?\\ prefix",
       [](S file, S) { return Verbatim(WithEnds(file, L"", L" ")); }, false, Q::kQuoted},
      {"a dot after its folder's name behind the \\\\?\\ prefix",
       [](S file, S) { return Verbatim(WithEnds(file, L".", L"")); }, false},
      {"two backslashes before its name behind the \\\\?\\ prefix",
       [](S file, S) { return Verbatim(WithEnds(file, L"\\", L"")); }, false},
  };
  return rows;
}

}  // namespace qorb::test
