// Enumerations: names, values (counting up from 1000) and the error codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/typelib_link/scoped_type_data.h"
#include "qorb_rtd_simulator.h"
#include "tests/wine/typelib/typelib_reader.h"

namespace qorb::test {
namespace {

using typelib_link::ScopedTypeAttr;
using typelib_link::ScopedVarDesc;

// Reads enumerations back from the driver's type library and compares their names, values and help
// with tables. FindType locates an enumeration by name, Members flattens its constants into a
// list, and the tests walk that list beside the expected one by position. Unreadable input ends as
// a null pointer or an empty list, which the tests catch with an assertion before they index
// anything. A separate pass over the whole library checks the storage size.
struct Member {
  std::string name;
  LONG value;
  DWORD context = 0;
};

// Members of an enumeration in library order, or an empty list.
std::vector<Member> Members(ITypeInfo* info) {
  std::vector<Member> members;
  ScopedTypeAttr attr(info);
  if (FAILED(info->GetTypeAttr(attr.out())) || attr->typekind != TKIND_ENUM) return members;
  for (UINT i = 0; i < attr->cVars; ++i) {
    ScopedVarDesc var(info);
    // The kind has to be tested before lpvarValue is read, since that pointer shares a union and
    // is valid only for constants. Returning an empty list drops the members gathered so far, so a
    // partial read cannot pass for a shorter enumeration.
    if (FAILED(info->GetVarDesc(i, var.out())) || var->varkind != VAR_CONST) return {};
    // Stored as signed 32-bit values, as clients declare them.
    if (V_VT(var->lpvarValue) != VT_I4) return {};
    const Doc doc = Describe(info, var->memid);
    members.push_back({doc.name, V_I4(var->lpvarValue), doc.context});
  }
  return members;
}

ComPtr<ITypeInfo> FindType(const char* name) {
  ComPtr<ITypeLib> lib = LoadDriverTypeLib();
  if (!lib) return nullptr;
  // Widens character by character, which is enough for the plain ASCII names used here.
  std::wstring wide(name, name + strlen(name));
  ComPtr<ITypeInfo> info;
  MEMBERID member = 0;
  // In and out: on entry the room for one match, on return the number of matches found.
  USHORT found = 1;
  // FindName can succeed with no match, so the count is tested as well as the result. It takes a
  // writable buffer, hence the address of the first character of a local copy.
  if (FAILED(lib->FindName(&wide[0], 0, &info, &member, &found)) || found == 0) return nullptr;
  return info;
}

struct Enumeration {
  const char* name;
  const char* help;
  std::vector<const char*> members;  // the names after the enumeration's prefix
};

// The place in each list fixes the expected value: Kelvin, second in its list, must be 1001.
// Inserting or moving a name therefore changes the expectation for those after it.
const Enumeration kEnumerations[] = {
    {"QORBRTDSimulatorModeEnum", "Specifies the Simulator mode to set or get.",
     {"Open", "Short", "Resistance", "ResistanceRamp", "ResistancePreset", "Temperature",
      "TemperaturePreset"}},
    {"QORBRTDSimulatorRTDTypeEnum", "Specifies the RTD Type to set or get.",
     {"PT100_385", "PT200_385", "PT500_385", "PT1000_385", "PT100_392", "PT200_392", "PT500_392",
      "CU10", "CU100"}},
    {"QORBRTDSimulatorEUConversionEnum", "Specifies the Temperature units to set or get.",
     {"DegreeC", "Kelvin", "DegreeF"}},
    {"QORBRTDSimulatorPresetModeEnum", "Specifies the Preset mode to set or get.",
     {"Cyclic", "End"}},
    {"QORBRTDSimulatorTriggerInputEnum",
     "Specifies which type of Trigger Input Item to set or get.",
     {"Software", "Frontpanel", "BPL0", "BPL1", "BPL2", "BPL3", "BPL4", "BPL5", "BPL6", "BPL7"}},
    {"QORBRTDSimulatorTriggerOutputEnum",
     "Specifies which type of Trigger Output Item to set or get.",
     {"None", "Frontpanel", "BPL0", "BPL1", "BPL2", "BPL3", "BPL4", "BPL5", "BPL6", "BPL7"}},
    {"QORBRTDSimulatorCalibrationConstantEnum",
     "Specifies the Calibration constants to set or get.",
     {"CurrentADCGain1x", "CurrentADCOffset1x", "CurrentADCGain10x", "CurrentADCOffset10X",
      "VoltageADCGain1x", "VoltageADCOffset1x", "VoltageADCGain10x", "VoltageADCOffset10X",
      "ProportionalGain", "Date", "DueDate"}},
    {"QORBRTDSimulatorCalibrationGainEnum", "Specifies the Calibration gain to set or get.",
     {"x1", "x10"}},
};

TEST(TypeLibEnumerations, MembersCountUpFrom1000) {
  for (const Enumeration& e : kEnumerations) {
    SCOPED_TRACE(e.name);
    ComPtr<ITypeInfo> info = FindType(e.name);
    ASSERT_TRUE(info);
    EXPECT_EQ(Describe(info.Get()).help, e.help);
    // Cuts the four letters of "Enum" from the end: QORBRTDSimulatorModeEnum gives
    // QORBRTDSimulatorMode, and adding "Open" gives the full member name.
    const std::string prefix = std::string(e.name).substr(0, strlen(e.name) - 4);
    std::vector<Member> members = Members(info.Get());
    ASSERT_EQ(members.size(), e.members.size());
    for (size_t i = 0; i < members.size(); ++i) {
      EXPECT_EQ(members[i].name, prefix + e.members[i]);
      // The last calibration constant, DueDate, has index 10 and so must be 1010.
      EXPECT_EQ(members[i].value, static_cast<LONG>(1000 + i));
      EXPECT_NE(members[i].context, 0u) << members[i].name;
    }
  }
}

// Clients size enumeration arguments and fields from the library: each is a signed
// 32-bit integer on 64-bit Windows too.
TEST(TypeLibEnumerations, EveryEnumerationIsFourBytes) {
  ComPtr<ITypeLib> lib = LoadDriverTypeLib();
  ASSERT_TRUE(lib);
  int enumerations = 0;
  for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
    ComPtr<ITypeInfo> info;
    ASSERT_HRESULT_SUCCEEDED(lib->GetTypeInfo(i, &info));
    ScopedTypeAttr attr(info.Get());
    ASSERT_HRESULT_SUCCEEDED(info->GetTypeAttr(attr.out()));
    if (attr->typekind != TKIND_ENUM) continue;
    ++enumerations;
    EXPECT_EQ(attr->cbSizeInstance, 4u) << Describe(info.Get()).name;
    EXPECT_EQ(attr->cbAlignment, 4u) << Describe(info.Get()).name;
  }
  // Eight enumerations from the table above plus the error codes. The count also keeps the test
  // from passing when the loop met no enumeration at all.
  EXPECT_EQ(enumerations, 9);
}

TEST(TypeLibEnumerations, ErrorCodesAreSignedHresults) {
  ComPtr<ITypeInfo> info = FindType("QORBRTDSimulatorErrorCodesEnum");
  ASSERT_TRUE(info);
  EXPECT_EQ(Describe(info.Get()).help, "");
  // These values do not run in sequence: the fourth is far from its neighbours. They are therefore
  // written out, in library order, as the signed reading of an HRESULT: 0x80044214 is -2147204588.
  const std::vector<Member> expected = {
      {"E_QORBRTDSIMULATOR_IO_GENERAL", -2147204588},
      {"E_QORBRTDSIMULATOR_IO_TIMEOUT", -2147204587},
      {"E_QORBRTDSIMULATOR_MODEL_NOT_SUPPORTED", -2147204586},
      {"E_QORBRTDSIMULATOR_SPECIFIC_DRIVER_EXCEPTION", -2147205119},
      {"E_QORBRTDSIMULATOR_WRAPPED_DRIVER_ERROR", -2147204584},
  };
  std::vector<Member> members = Members(info.Get());
  ASSERT_EQ(members.size(), expected.size());
  for (size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(members[i].name, expected[i].name);
    EXPECT_EQ(members[i].value, expected[i].value) << expected[i].name;
    EXPECT_NE(members[i].context, 0u) << expected[i].name;
  }
  // The generated declarations agree with the library.
  EXPECT_EQ(static_cast<HRESULT>(E_QORBRTDSIMULATOR_IO_GENERAL), static_cast<HRESULT>(0x80044214));
  EXPECT_EQ(static_cast<HRESULT>(E_QORBRTDSIMULATOR_SPECIFIC_DRIVER_EXCEPTION),
            static_cast<HRESULT>(0x80044001));
}

}  // namespace
}  // namespace qorb::test
