// The driver DLL's export table as the file stores it: the COM entry points by
// name at ordinals 1-5, in alphabetical order.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/paths/loaded_dll.h"
#include "tests/wine/com_module/server_dll.h"

namespace qorb::test {
namespace {

// Exported names by ordinal, read from the PE file's export directory.
class ExportTable {
 public:
  explicit ExportTable(const std::wstring& path) {
    std::ifstream file(path.c_str(), std::ios::binary);
    // A file that cannot be opened yields no bytes; the first Read in Parse then fails and the
    // table stays empty.
    bytes_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    Parse();
  }
  const std::map<DWORD, std::string>& names() const { return names_; }
  // Counts the slots of the address table, exports without a name included, so it can exceed
  // names().size().
  DWORD functions() const { return functions_; }

 private:
  template <class T>
  bool Read(size_t offset, T* out) const {
    // The offset is checked first so that the subtraction cannot wrap; an offset of SIZE_MAX,
    // FileOffset's answer for an unmapped address, is refused here.
    if (offset > bytes_.size() || sizeof(T) > bytes_.size() - offset) return false;
    memcpy(out, bytes_.data() + offset, sizeof(T));
    return true;
  }
  // File offset of a relative virtual address, through the section table.
  size_t FileOffset(DWORD rva) const {
    // With a section at address 0x3000, size 0x200 and raw data at 0x1800, address 0x3010 gives
    // file offset 0x1810.
    for (const auto& s : sections_)
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.Misc.VirtualSize)
        return rva - s.VirtualAddress + s.PointerToRawData;
    return SIZE_MAX;
  }
  // Returns at the first structure that cannot be read, keeping what was gathered until then.
  void Parse() {
    IMAGE_DOS_HEADER dos{};
    IMAGE_NT_HEADERS64 nt{};
    // The order matters: e_lfanew means something only once the DOS signature has matched. The
    // magic check refuses 32-bit images, whose optional header is laid out differently.
    if (!Read(0, &dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || !Read(dos.e_lfanew, &nt) ||
        nt.Signature != IMAGE_NT_SIGNATURE ||
        nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
      return;
    // The section table follows the optional header, whose length the file itself states.
    const size_t table = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                         nt.FileHeader.SizeOfOptionalHeader;
    sections_.resize(nt.FileHeader.NumberOfSections);
    // The sections have to be in place before the first FileOffset call below.
    for (size_t i = 0; i < sections_.size(); ++i)
      if (!Read(table + i * sizeof(IMAGE_SECTION_HEADER), &sections_[i])) return;
    const auto& dir = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    IMAGE_EXPORT_DIRECTORY exports{};
    if (dir.VirtualAddress == 0 || !Read(FileOffset(dir.VirtualAddress), &exports)) return;
    functions_ = exports.NumberOfFunctions;
    // Two parallel arrays: entry i of one is a 4-byte name address, entry i of the other the
    // 2-byte index of its function.
    for (DWORD i = 0; i < exports.NumberOfNames; ++i) {
      DWORD name_rva = 0;
      WORD index = 0;
      if (!Read(FileOffset(exports.AddressOfNames) + 4 * i, &name_rva) ||
          !Read(FileOffset(exports.AddressOfNameOrdinals) + 2 * i, &index))
        return;
      const size_t at = FileOffset(name_rva);
      if (at >= bytes_.size()) return;
      // The stored index counts from Base: with Base 1, index 0 is ordinal 1. The end of the file
      // bounds the name's length.
      names_[exports.Base + index] =
          std::string(bytes_.data() + at, strnlen(bytes_.data() + at, bytes_.size() - at));
    }
  }

  std::vector<char> bytes_;
  std::vector<IMAGE_SECTION_HEADER> sections_;
  std::map<DWORD, std::string> names_;
  DWORD functions_ = 0;
};

TEST(ExportTable, ComEntryPointsAreOrdinalsOneToFiveByName) {
  const ExportTable table(DriverDllPath());
  ASSERT_GE(table.functions(), 5u);
  const std::map<DWORD, std::string> expected = {{1, "DllCanUnloadNow"},
                                                 {2, "DllGetClassObject"},
                                                 {3, "DllInstall"},
                                                 {4, "DllRegisterServer"},
                                                 {5, "DllUnregisterServer"}};
  for (const auto& [ordinal, name] : expected) {
    const auto found = table.names().find(ordinal);
    ASSERT_NE(found, table.names().end()) << "no name at ordinal " << ordinal;
    EXPECT_EQ(found->second, name) << "ordinal " << ordinal;
  }
  // Every other export is a C function of the driver, from ordinal 6 on.
  for (const auto& [ordinal, name] : table.names()) {
    if (ordinal <= 5) continue;
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(name.rfind("QORBRTDSimulator_", 0), 0u) << name;
  }
}

// The system's loader finds each entry point by name and by its ordinal.
TEST(ExportTable, LoaderFindsEntryPointsByNameAndOrdinal) {
  std::string failure;
  // The flag maps the DLL without running DllMain or loading its imports, which is enough because
  // the addresses are compared and not called.
  HMODULE dll = LoadDll(DriverDllPath(), DONT_RESOLVE_DLL_REFERENCES, &failure);
  ASSERT_NE(dll, nullptr) << failure;
  const char* names[] = {"DllCanUnloadNow", "DllGetClassObject", "DllInstall",
                         "DllRegisterServer", "DllUnregisterServer"};
  for (WORD ordinal = 1; ordinal <= 5; ++ordinal) {
    FARPROC by_name = GetProcAddress(dll, names[ordinal - 1]);
    // Checked separately, since two failed lookups would compare equal below.
    EXPECT_NE(by_name, nullptr) << names[ordinal - 1];
    EXPECT_EQ(by_name, GetProcAddress(dll, MAKEINTRESOURCEA(ordinal))) << names[ordinal - 1];
  }
  FreeLibrary(dll);
}

}  // namespace
}  // namespace qorb::test
