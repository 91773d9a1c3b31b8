// TypeLibHelpFolder over a table of layouts: where the help file the library names sits
// decides the folder registered for it. Libraries are made in memory; layouts in a
// scratch folder of the test's own.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "platform/com_support/com_ptr.h"
#include "platform/com_support/com_strings.h"
#include "platform/com_support/com_type_lib_help_folder.h"

namespace {

std::string Utf8(const std::wstring& text) { return WideToNarrow(text.c_str(), text.size(), CP_UTF8); }

// A library naming `helpFile` (none when empty), as a reader of a built library sees it.
ComPtr<ITypeLib> LibraryNaming(const wchar_t* helpFile) {
  ComPtr<ICreateTypeLib2> create;
  ComPtr<ITypeLib> lib;
  if (FAILED(CreateTypeLib2(SYS_WIN64, L"help_folder_test.tlb", create.Out()))) return lib;
  if (*helpFile && FAILED(create->SetHelpFileName(const_cast<wchar_t*>(helpFile)))) return lib;
  create->QueryInterface(IID_ITypeLib, reinterpret_cast<void**>(lib.Out()));
  return lib;
}

// A folder of the test's own below the temporary folder, removed with what it holds.
class Scratch {
 public:
  Scratch() {
    wchar_t temp[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, temp);
    root_ = std::wstring(temp) + L"help_folder_test_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(root_.c_str(), nullptr);
  }
  ~Scratch() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      DeleteFileW(it->c_str());
      RemoveDirectoryW(it->c_str());
    }
    RemoveDirectoryW(root_.c_str());
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::wstring& root() const { return root_; }
  // Makes ROOT\relative, its folders first; a name with a dot is a file.
  void Make(const std::wstring& relative) {
    std::wstring path = root_;
    size_t start = 0;
    while (start <= relative.size()) {
      const size_t end = relative.find(L'\\', start);
      const std::wstring part = relative.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
      path += L"\\" + part;
      if (end == std::wstring::npos && part.find(L'.') != std::wstring::npos) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
      } else {
        CreateDirectoryW(path.c_str(), nullptr);
      }
      made_.push_back(path);
      if (end == std::wstring::npos) break;
      start = end + 1;
    }
  }

 private:
  std::wstring root_;
  std::vector<std::wstring> made_;
};

struct Layout {
  const char* what;
  const wchar_t* helpFile;              // as the library names it
  std::vector<const wchar_t*> files;    // below the scratch folder
  const wchar_t* expected;              // below the scratch folder; null: none
};

TEST(TypeLibHelpFolder, NamesTheFolderThatHoldsTheHelpFile) {
  const Layout layouts[] = {
      {"beside the module", L"Drv.chm", {L"Bin\\Drv.chm"}, L"Bin"},
      {"in the driver's folder of the IVI root", L"Drv.chm", {L"Drivers\\Drv\\Drv.chm"},
       L"Drivers\\Drv"},
      {"beside the module and in the driver's folder", L"Drv.chm",
       {L"Bin\\Drv.chm", L"Drivers\\Drv\\Drv.chm"}, L"Bin"},
      {"named with a folder in front", L"C:\\elsewhere\\Drv.chm", {L"Drivers\\Drv\\Drv.chm"},
       L"Drivers\\Drv"},
      {"another driver's folder only", L"Drv.chm", {L"Drivers\\Other\\Drv.chm"}, L"Bin"},
      {"a folder of the file's name", L"Drv.chm", {L"Drivers\\Drv\\Drv.chm\\x"}, L"Bin"},
      {"nowhere", L"Drv.chm", {}, L"Bin"},
      {"no help file named", L"", {L"Bin\\Drv.chm"}, nullptr},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.what);
    Scratch scratch;
    scratch.Make(L"Bin");
    for (const wchar_t* file : layout.files) scratch.Make(file);
    ComPtr<ITypeLib> lib = LibraryNaming(layout.helpFile);
    ASSERT_TRUE(lib);
    const std::wstring found = TypeLibHelpFolder(lib.Get(), scratch.root() + L"\\Bin\\Drv.dll");
    const std::wstring expected = layout.expected ? scratch.root() + L"\\" + layout.expected : L"";
    EXPECT_EQ(Utf8(found), Utf8(expected));
  }
}

}  // namespace
