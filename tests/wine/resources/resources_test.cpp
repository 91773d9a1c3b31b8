// The message table and version block as the system reads them: the raw resource of
// this program (which links the compiled resources like the driver does) and the
// driver DLL's own resources.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/paths/loaded_dll.h"
#include "tests/paths/windows_path.h"

namespace {

// The compiled resources are checked in two ways: by walking the raw message table block by block,
// and through the system calls that programs normally use, FormatMessageA and VerQueryValueW.
// ReadMessageTable takes a module handle, so the same walk serves this program and the driver DLL.
// ExpectedTexts is the one list that both are measured against, by full text for this program and
// by number of entries for the DLL. The version tests need no loaded module and work from the path
// that this function gives.
std::wstring DriverPath() { return qorb::test::WindowsPath(QORB_DRIVER_DLL); }

// Built on the first call and kept for the rest of the run, so the returned reference stays valid.
// The texts stand without their final line break, and inserts such as %1 stay unexpanded, as they
// do in the table. Sizes are compared too, so a message added to the resource also needs a line
// here. Ids 0x01 to 0x2C give 44 entries, and 0x30 and 0x31 make it 46.
const std::map<DWORD, std::wstring>& ExpectedTexts() {
  static const std::map<DWORD, std::wstring> texts = {
    {0x01, L"QORBRTDSimulator: Success."},
    {0x02, L"QORBRTDSimulator: Unrecoverable failure."},
    {0x03, L"QORBRTDSimulator: Instrument error detected.  Use ErrorQuery() to determine error(s)."},
    {0x04, L"QORBRTDSimulator: Cannot open file."},
    {0x05, L"QORBRTDSimulator: Error reading file."},
    {0x06, L"QORBRTDSimulator: Error writing file."},
    {0x07, L"QORBRTDSimulator: The path name is invalid."},
    {0x08, L"QORBRTDSimulator: Invalid value '%1' for method '%2', parameter '%3'."},
    {0x09, L"QORBRTDSimulator: Does not support this class-compliant feature: method '%1'."},
    {0x0A, L"QORBRTDSimulator: Does not support this class-compliant feature: property '%1'."},
    {0x0B, L"QORBRTDSimulator: Does not support this class-compliant feature: Enumeration value '%1' passed as the value for parameter '%2' in method '%3'."},
    {0x0C, L"QORBRTDSimulator: A connection to the instrument has not been established."},
    {0x0D, L"QORBRTDSimulator: Unknown channel name."},
    {0x0E, L"QORBRTDSimulator: Too many files are opened."},
    {0x0F, L"QORBRTDSimulator: A channel name is required."},
    {0x10, L"QORBRTDSimulator: The option string is missing an option name."},
    {0x11, L"QORBRTDSimulator: The option string is missing an option value."},
    {0x12, L"QORBRTDSimulator: The '%1' name in the option string is unknown."},
    {0x13, L"QORBRTDSimulator: The '%1' value in the option string is unknown."},
    {0x14, L"QORBRTDSimulator: Could not allocate necessary memory."},
    {0x15, L"QORBRTDSimulator: Operation in progress."},
    {0x16, L"QORBRTDSimulator: Null pointer passed for method '%1', parameter '%2'."},
    {0x17, L"QORBRTDSimulator: Unexpected response from the instrument."},
    {0x18, L"QORBRTDSimulator: File not found."},
    {0x19, L"QORBRTDSimulator: Invalid file format."},
    {0x1A, L"QORBRTDSimulator: The instrument status is not available."},
    {0x1B, L"QORBRTDSimulator: Instrument ID query failed."},
    {0x1C, L"QORBRTDSimulator: Instrument reset failed."},
    {0x1D, L"QORBRTDSimulator: Unknown resource."},
    {0x1E, L"QORBRTDSimulator: The driver is already initialized."},
    {0x1F, L"QORBRTDSimulator: The simulation state cannot be changed."},
    {0x20, L"QORBRTDSimulator: The number of levels in the selector is not valid for the '%1' repeated capability."},
    {0x21, L"QORBRTDSimulator: The range '%1' is not valid for the repeated capability '%2'."},
    {0x22, L"QORBRTDSimulator: Unknown name in selector."},
    {0x23, L"QORBRTDSimulator: The repeated capability selector is badly-formed."},
    {0x24, L"QORBRTDSimulator: Unknown physical repeated capability selector."},
    {0x25, L"QORBRTDSimulator: ID Query is not supported by this instrument."},
    {0x26, L"QORBRTDSimulator: Reset is not supported by this instrument."},
    {0x27, L"QORBRTDSimulator: Self test is not supported by this instrument."},
    {0x28, L"QORBRTDSimulator: Error query is not supported by this instrument."},
    {0x29, L"QORBRTDSimulator: Firmware revision query is not supported by this instrument."},
    {0x2A, L"QORBRTDSimulator: I/O error: %1."},
    {0x2B, L"QORBRTDSimulator: I/O timeout error: %1."},
    {0x2C, L"QORBRTDSimulator: Instrument model does not support this feature: %1."},
    {0x30, L"QORBRTDSimulator: %1"},
    {0x31, L"QORBRTDSimulator: Error in call to wrapped driver: ViStatus = %1."},
  };
  return texts;
}

// Every entry of a message-table resource: id -> {unicode flag, stored text}.
struct StoredText {
  // Taken from the entry's Flags, where 1 marks UTF-16 text.
  bool unicode = false;
  std::wstring text;
};

// Walks the table as it is laid out: a list of blocks, each covering a run of ids whose entries
// follow one another. The pointers lead into the module's own memory, so the module must stay
// loaded during the walk; the texts are copied into the map and outlive it. A module without the
// table gives an empty map, which the callers' size checks then report.
std::map<DWORD, StoredText> ReadMessageTable(HMODULE module) {
  std::map<DWORD, StoredText> entries;
  HRSRC info = FindResourceExW(module, MAKEINTRESOURCEW(11), MAKEINTRESOURCEW(1),
                               MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (info == nullptr) return entries;
  const auto* base = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, info)));
  const DWORD size = SizeofResource(module, info);
  const auto* data = reinterpret_cast<const MESSAGE_RESOURCE_DATA*>(base);
  for (DWORD b = 0; b < data->NumberOfBlocks; ++b) {
    const MESSAGE_RESOURCE_BLOCK& block = data->Blocks[b];
    // The offset counts from the start of the whole resource, not from the block, which is why it
    // is added to base below.
    DWORD offset = block.OffsetToEntries;
    // HighId belongs to the block: one from 0x30 to 0x31 has two entries.
    for (DWORD id = block.LowId; id <= block.HighId; ++id) {
      // The four bytes are the entry's Length and Flags, which stand before its text.
      EXPECT_LT(offset + 4, size);
      const auto* entry = reinterpret_cast<const MESSAGE_RESOURCE_ENTRY*>(base + offset);
      StoredText& stored = entries[id];
      stored.unicode = entry->Flags == 1;
      const auto* text = reinterpret_cast<const wchar_t*>(entry->Text);
      // Length counts the 4 header bytes and any padding as well as the text. "AB" with its line
      // break and terminator takes 10 bytes, so with the header and padding Length is 16 and units
      // is 6. wcsnlen then stops at the terminator and keeps 4 characters.
      const size_t units = (entry->Length - 4) / sizeof(wchar_t);
      stored.text.assign(text, wcsnlen(text, units));
      // Entries have no index of their own; the next one begins where this one's padded length
      // ends.
      offset += entry->Length;
    }
  }
  return entries;
}

// A null name gives the handle of the running executable. The call adds no reference, so the
// handle must not be freed.
HMODULE ThisProgram() { return GetModuleHandleW(nullptr); }

TEST(MessageTable, HoldsEachIdOnceWithItsTextInUtf16EndingInCrLf) {
  const std::map<DWORD, StoredText> stored = ReadMessageTable(ThisProgram());
  // Equal sizes, together with every expected id being found below, mean that the table holds no
  // further ids.
  ASSERT_EQ(stored.size(), ExpectedTexts().size());
  for (const auto& [id, text] : ExpectedTexts()) {
    SCOPED_TRACE(id);
    const auto found = stored.find(id);
    ASSERT_NE(found, stored.end());
    EXPECT_TRUE(found->second.unicode);
    // The line break is part of the stored text, so it is added to the expected one here.
    EXPECT_EQ(found->second.text, text + L"\r\n");
  }
}

TEST(MessageTable, FormatsInsertsAsTextsWithTheNeutralLanguage) {
  const char* inserts[] = {"0", "Initialize", "ResourceName"};
  // With FORMAT_MESSAGE_ARGUMENT_ARRAY the function takes an array of values where it otherwise
  // takes a va_list, and the cast only satisfies the declared type. The array's order sets the
  // numbers: %1 is "0", %2 is "Initialize" and %3 is "ResourceName".
  auto* arguments = reinterpret_cast<va_list*>(const_cast<char**>(inserts));
  char* buffer = nullptr;
  // FORMAT_MESSAGE_ALLOCATE_BUFFER changes the meaning of the buffer argument: the function stores
  // the address of memory it allocates there, hence the cast of a pointer to a pointer. That
  // memory has to be returned with LocalFree.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY,
      ThisProgram(), 0x08, 0, reinterpret_cast<char*>(&buffer), 0,
      arguments);
  // On failure the buffer would still be null, and building a string from it below must not be
  // reached.
  ASSERT_NE(length, 0u);
  EXPECT_EQ(std::string(buffer, length),
            "QORBRTDSimulator: Invalid value '0' for method 'Initialize', parameter 'ResourceName'.\r\n");
  LocalFree(buffer);
}

TEST(MessageTable, LacksIdsOutsideTheTable) {
  char* buffer = nullptr;
  // The ids lie just outside the table's runs: 0x00 before the first, 0x2D and 0x2F in the gap
  // between 0x2C and 0x30, 0x32 right after the last, and 0x40 further on.
  for (DWORD id : {0x00u, 0x2Du, 0x2Fu, 0x32u, 0x40u}) {
    // No arguments are passed, so inserts are ignored; a call that failed for lack of them would
    // look like a missing id.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             ThisProgram(), id, 0, reinterpret_cast<char*>(&buffer), 0, nullptr),
              0u)
        << id;
  }
}

// The driver DLL, loaded as a data file: its resources without running its code.
class DriverDll : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string failure;
    dll_ = qorb::test::LoadDll(DriverPath(), LOAD_LIBRARY_AS_DATAFILE, &failure);
    ASSERT_NE(dll_, nullptr) << failure;
  }
  void TearDown() override {
    // gtest calls TearDown even when SetUp failed, and the handle is then null.
    if (dll_) FreeLibrary(dll_);
  }
  HMODULE dll_ = nullptr;
};

TEST_F(DriverDll, CarriesTheMessageTableBesideItsTypeLibrary) {
  // Only the number of entries is compared for the DLL; the texts themselves are compared on this
  // program's copy of the resources.
  EXPECT_EQ(ReadMessageTable(dll_).size(), ExpectedTexts().size());
  EXPECT_NE(FindResourceW(dll_, MAKEINTRESOURCEW(1), L"TYPELIB"), nullptr);
}

// Version strings are filed under a language and code page, so the block's first translation is
// read to build the path. A language of 0x0409 with code page 0x04B0 gives
// \StringFileInfo\040904B0\CompanyName. Missing data comes back as a text in parentheses, which no
// expected value equals.
std::wstring VersionString(const std::vector<std::uint8_t>& block, const wchar_t* name) {
  struct Translation {
    WORD language;
    WORD codePage;
  }* translation = nullptr;
  UINT size = 0;
  // The size test follows the call because size is meaningful only once the call has succeeded. It
  // ensures that both words of the translation are there before they are read.
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &size) || size < sizeof(Translation)) {
    return L"(no translation)";
  }
  wchar_t path[128];
  swprintf(path, 128, L"\\StringFileInfo\\%04hX%04hX\\%ls", translation->language,
           translation->codePage, name);
  wchar_t* value = nullptr;
  if (!VerQueryValueW(block.data(), path, reinterpret_cast<void**>(&value), &size)) return L"(none)";
  // The value points into the block; returning it as a wstring makes a copy that no longer depends
  // on the block.
  return value;
}

TEST(VersionBlock, NamesTheCompanyAndVersionOfTheDriver) {
  DWORD unused = 0;
  const std::wstring path = DriverPath();
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &unused);
  ASSERT_NE(size, 0u);
  std::vector<std::uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x0003000Du);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x000B0000u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x0003000Du);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x000B0000u);

  EXPECT_EQ(VersionString(block, L"CompanyName"), L"Norvane Instruments Corporation");
  EXPECT_EQ(VersionString(block, L"FileVersion"), L"3.13.11.0");
  EXPECT_EQ(VersionString(block, L"ProductVersion"), L"3.13.11.0");
  EXPECT_EQ(VersionString(block, L"OriginalFilename"), L"QORBRTDSimulator.dll");
  EXPECT_EQ(VersionString(block, L"InternalName"), L"QORBRTDSimulator");
  // For these three only the presence of an entry is tested, not its wording.
  EXPECT_NE(VersionString(block, L"FileDescription"), L"(none)");
  EXPECT_NE(VersionString(block, L"ProductName"), L"(none)");
  EXPECT_NE(VersionString(block, L"LegalCopyright"), L"(none)");
}

}  // namespace
