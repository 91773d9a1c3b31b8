// The library as a whole: where it lives in the DLL and what it says of itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "com/typelib_link/scoped_bstr.h"
#include "qorb_rtd_simulator.h"
#include "tests/paths/loaded_dll.h"
#include "tests/wine/typelib/typelib_reader.h"

namespace qorb::test {
namespace {

using typelib_link::ScopedBstr;

// The driver's TYPELIB resource as stored; empty when missing, and *why says why.
std::string ResourceBytes(std::string* why) {
  std::string bytes;
  HMODULE dll = LoadDll(DriverDllPath(), LOAD_LIBRARY_AS_DATAFILE, why);
  if (!dll) return bytes;
  HRSRC res = FindResourceExW(dll, L"TYPELIB", MAKEINTRESOURCEW(1),
                              MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  const char* data = res ? static_cast<const char*>(LockResource(LoadResource(dll, res))) : nullptr;
  if (data) bytes.assign(data, SizeofResource(dll, res));
  else *why = "no TYPELIB resource 1 in US English in " + Utf8Path(DriverDllPath());
  FreeLibrary(dll);
  return bytes;
}

int32_t At(const std::string& bytes, size_t offset) {
  int32_t value = 0;
  if (offset + 4 <= bytes.size()) memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// Parameter name offsets (-1: unnamed) of every put method of every interface,
// read from the stored records: readers look names up by member id, which a
// property's get and put share, so no reader API can show a put's own names.
std::vector<std::vector<int32_t>> PutParameterNames(const std::string& b) {
  std::vector<std::vector<int32_t>> puts;
  const int32_t types = At(b, 0x20);
  size_t directory = 0x54 + ((At(b, 0x14) & 0x100) ? 4 : 0) + 4 * types;
  const int32_t type_table = At(b, directory);
  for (int32_t t = 0; t < types; ++t) {
    const size_t base = type_table + 0x64 * t;
    if ((At(b, base) & 0xF) != TKIND_INTERFACE) continue;
    size_t record = At(b, base + 4) + 4;
    for (int f = 0; f < (At(b, base + 0x18) & 0xFFFF); ++f) {
      const size_t size = At(b, record) & 0xFFFF;
      const int args = At(b, record + 20) & 0xFFFF;
      if (((At(b, record + 16) >> 3) & 0xF) == INVOKE_PROPERTYPUT) {
        std::vector<int32_t> names;
        for (int a = 0; a < args; ++a) names.push_back(At(b, record + size - 12 * (args - a) + 4));
        puts.push_back(names);
      }
      if (size == 0) break;
      record += size;
    }
  }
  return puts;
}

TEST(TypeLibrary, PutMethodsLeaveTheirValueUnnamed) {
  std::string why;
  const std::string bytes = ResourceBytes(&why);
  ASSERT_FALSE(bytes.empty()) << why;
  const auto puts = PutParameterNames(bytes);
  ASSERT_EQ(puts.size(), 20u);
  int with_channel = 0;
  for (const auto& names : puts) {
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), -1);
    for (size_t i = 0; i + 1 < names.size(); ++i, ++with_channel) EXPECT_NE(names[i], -1);
  }
  EXPECT_EQ(with_channel, 4);  // RawDac, RawDigipot, VoltageGain, CurrentGain
}

TEST(TypeLibrary, IsResourceTypelibOneInUsEnglish) {
  std::string why;
  const std::string bytes = ResourceBytes(&why);
  ASSERT_GE(bytes.size(), 0x54u) << why;
  EXPECT_EQ(bytes.substr(0, 4), "MSFT");
  // Imported libraries are recorded by file name, never by a path of the build machine.
  EXPECT_NE(bytes.find("IviDriverTypeLib.dll"), std::string::npos);
  EXPECT_NE(bytes.find("stdole2.tlb"), std::string::npos);
  EXPECT_EQ(bytes.find(":\\"), std::string::npos);
  EXPECT_EQ(bytes.find(":/"), std::string::npos);
  // No library flags and a help context, as the header holds them (the reader
  // under test reports another field as the library's help context).
  EXPECT_EQ(At(bytes, 0x1C), 0);
  EXPECT_NE(At(bytes, 0x2C), 0);
}

TEST(TypeLibrary, Attributes) {
  ComPtr<ITypeLib> lib = LoadDriverTypeLib();
  ASSERT_TRUE(lib);
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
  EXPECT_TRUE(IsEqualGUID(attr->guid, LIBID_QORBRTDSimulatorLib));
  EXPECT_EQ(attr->wMajorVerNum, 3);
  EXPECT_EQ(attr->wMinorVerNum, 13);
  EXPECT_EQ(attr->lcid, 0x0409u);
  EXPECT_EQ(attr->syskind, SYS_WIN64);
  EXPECT_EQ(attr->wLibFlags & (LIBFLAG_FRESTRICTED | LIBFLAG_FCONTROL | LIBFLAG_FHIDDEN), 0);
  lib->ReleaseTLibAttr(attr);

  ScopedBstr name, help, file;
  DWORD context = 0;
  ASSERT_EQ(lib->GetDocumentation(-1, name.out(), help.out(), &context, file.out()), S_OK);
  EXPECT_EQ(Narrow(name.get()), "QORBRTDSimulatorLib");
  EXPECT_EQ(Narrow(help.get()), "IVI QORBRTDSimulator 3.13 Type Library");
  const std::string help_file = Narrow(file.get());
  ASSERT_GE(help_file.size(), 20u);
  EXPECT_EQ(help_file.substr(help_file.size() - 20), "QORBRTDSimulator.chm");
}

// Nine enumerations, nine interfaces and two classes, each with an identifier
// of its own and a help context; nothing else (no copies of imported types).
TEST(TypeLibrary, HoldsExactlyTheDriversTypesEachWithItsOwnIdentifier) {
  ComPtr<ITypeLib> lib = LoadDriverTypeLib();
  ASSERT_TRUE(lib);
  std::set<std::string> guids;
  int kinds[TKIND_MAX] = {};
  for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(lib->GetTypeInfo(i, &info), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    wchar_t text[40];
    StringFromGUID2(attr->guid, text, 40);
    EXPECT_FALSE(IsEqualGUID(attr->guid, GUID_NULL)) << Describe(info.Get()).name;
    guids.insert(Narrow(text));
    ++kinds[attr->typekind];
    info->ReleaseTypeAttr(attr);
    EXPECT_NE(Describe(info.Get()).context, 0u) << Describe(info.Get()).name;
  }
  EXPECT_EQ(lib->GetTypeInfoCount(), 20u);
  EXPECT_EQ(kinds[TKIND_ENUM], 9);
  EXPECT_EQ(kinds[TKIND_INTERFACE], 9);
  EXPECT_EQ(kinds[TKIND_COCLASS], 2);
  EXPECT_EQ(guids.size(), 20u);
  wchar_t text[40];
  StringFromGUID2(LIBID_QORBRTDSimulatorLib, text, 40);
  EXPECT_EQ(guids.count(Narrow(text)), 0u);
}

}  // namespace
}  // namespace qorb::test
