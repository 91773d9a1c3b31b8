// NamesSameFile on every spelling of the table the registrations run (file_spellings.h),
// for this program's own file, as registration asks it of its module; and the table
// itself against the system: the file each row's path opens.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/com_support/com_same_file.h"
#include "platform/com_support/com_strings.h"
#include "tests/paths/current_folder.h"
#include "tests/paths/file_copy.h"
#include "tests/paths/file_spellings.h"

namespace {

using qorb::test::FileSpelling;

std::wstring ThisProgram() {
  wchar_t path[MAX_PATH * 2] = L"";
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
  return std::wstring(path, length < MAX_PATH * 2 ? length : 0);
}

std::string Utf8(const std::wstring& text) { return WideToNarrow(text.c_str(), text.size(), CP_UTF8); }

TEST(NamesSameFile, KnowsTheFileUnderEverySpellingThatReachesIt) {
  const std::wstring file = ThisProgram();
  ASSERT_FALSE(file.empty());
  ASSERT_NE(qorb::test::ShortForm(file), file) << "the file system gives no short names";
  const qorb::test::FileCopy copy(file);
  ASSERT_FALSE(copy.Path().empty()) << "no copy of " << Utf8(file);
  const qorb::test::CurrentFolder here(qorb::test::Folder(file));
  ASSERT_TRUE(here.set()) << "cannot make the file's folder the current one";
  for (const FileSpelling& row : qorb::test::FileSpellings()) {
    const std::wstring spelling = row.Spell(file, copy.Path());
    SCOPED_TRACE(std::string(row.what) + ": " + Utf8(spelling));
    EXPECT_EQ(NamesSameFile(spelling, file), row.sameFile);
  }
}

// The identity of the file a path opens, as the system resolves it; false when it
// opens none.
bool OpenedFile(const std::wstring& path, BY_HANDLE_FILE_INFORMATION* info) {
  const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(file, info) != FALSE;
  CloseHandle(file);
  return known;
}

// Each row's sameFile says what the system does with its path: it opens this very file
// (one volume, one file index) or it does not. Run from the copy's folder, where a name
// that the current folder completes opens the copy.
TEST(FileSpellings, SameFileIsWhatTheSystemOpens) {
  const std::wstring file = ThisProgram();
  BY_HANDLE_FILE_INFORMATION own{};
  ASSERT_TRUE(OpenedFile(file, &own)) << Utf8(file);
  const qorb::test::FileCopy copy(file);
  ASSERT_FALSE(copy.Path().empty()) << "no copy of " << Utf8(file);
  const qorb::test::CurrentFolder there(qorb::test::Folder(copy.Path()));
  ASSERT_TRUE(there.set()) << "cannot make the copy's folder the current one";
  for (const FileSpelling& row : qorb::test::FileSpellings()) {
    const std::wstring path = row.path(file, copy.Path());
    SCOPED_TRACE(std::string(row.what) + ": " + Utf8(path));
    BY_HANDLE_FILE_INFORMATION opened{};
    const bool same = OpenedFile(path, &opened) &&
                      opened.dwVolumeSerialNumber == own.dwVolumeSerialNumber &&
                      opened.nFileIndexHigh == own.nFileIndexHigh &&
                      opened.nFileIndexLow == own.nFileIndexLow;
    EXPECT_EQ(same, row.sameFile);
  }
}

// The module's own path may be spelled another way too: the registered path is matched
// against it whichever way round.
TEST(NamesSameFile, KnowsTheFileWhenTheModulePathIsTheShortOne) {
  const std::wstring file = ThisProgram();
  const std::wstring shortName = qorb::test::ShortForm(file);
  ASSERT_FALSE(shortName.empty());
  EXPECT_TRUE(NamesSameFile(file, shortName));
  EXPECT_TRUE(NamesSameFile(qorb::test::InCapitals(file), shortName));
}

TEST(NamesSameFile, NothingNamesNoFile) {
  EXPECT_FALSE(NamesSameFile(L"", ThisProgram()));
  EXPECT_FALSE(NamesSameFile(L"  \"\" ", ThisProgram()));
  EXPECT_FALSE(NamesSameFile(ThisProgram(), L""));
}

}  // namespace
