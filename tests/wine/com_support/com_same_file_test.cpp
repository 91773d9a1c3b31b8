// NamesSameFile on every spelling of the table the registrations run (file_spellings.h),
// for this program's own file, as registration asks it of its module.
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
    const std::wstring spelling = row.spell(file, copy.Path());
    SCOPED_TRACE(std::string(row.what) + ": " + Utf8(spelling));
    EXPECT_EQ(NamesSameFile(spelling, file), row.sameFile);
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
