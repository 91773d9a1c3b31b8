// Every interface as a client compiled against the library sees it: method-table
// size and position, and each method's name, kind, parameters and directions.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "com/typelib_link/scoped_type_data.h"
#include "qorb_rtd_simulator.h"
#include "tests/wine/typelib/typelib_reader.h"

namespace qorb::test {
namespace {

using typelib_link::ScopedTypeAttr;

// Every interface reachable from the library by name: its own types, their
// bases and the interfaces its classes list (the IVI ones live in the import).
class TypeLibInterfaces : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite and fills found_, which the tests then only read.
  // If the library cannot be loaded the map stays empty, and a test that looks up a name stops at
  // its null check.
  static void SetUpTestSuite() {
    ComPtr<ITypeLib> lib = LoadDriverTypeLib();
    ASSERT_TRUE(lib);
    for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
      ComPtr<ITypeInfo> info;
      ASSERT_EQ(lib->GetTypeInfo(i, &info), S_OK);
      Collect(info);
    }
  }
  // Drops the held type infos when the suite ends instead of leaving them to static destruction
  // after main.
  static void TearDownTestSuite() { found_.clear(); }

  // Walks depth first from a type to whatever it refers to. Starting at IQORBRTDSimulator it
  // reaches IIviDriver, which is only imported, and from there IUnknown.
  static void Collect(const ComPtr<ITypeInfo>& info) {
    const std::string name = Describe(info.Get()).name;
    if (found_.count(name)) return;
    // Entered before the recursion, so a type that is reached again, such as IUnknown through many
    // interfaces, ends at the name check above and is not walked twice.
    found_[name] = info;
    ScopedTypeAttr attr(info.Get());
    // The type itself stays findable; only its references are not followed.
    if (FAILED(info->GetTypeAttr(attr.out()))) return;
    // For an interface these entries are its base, for a class the interfaces it lists, so one
    // loop covers both.
    for (UINT i = 0; i < attr->cImplTypes; ++i) {
      HREFTYPE ref = 0;
      // A reference that cannot be followed is passed over here. The gap shows up later, when a
      // test looks for the interface and gets null.
      if (SUCCEEDED(info->GetRefTypeOfImplType(i, &ref))) {
        Referenced r = Resolve(info.Get(), ref);
        if (r.info) Collect(r.info);
      }
    }
  }

  // Returns a borrowed pointer: the map keeps the reference, so callers must not release it, and
  // it is valid until TearDownTestSuite clears the map.
  static ITypeInfo* Find(const std::string& name) {
    auto it = found_.find(name);
    return it == found_.end() ? nullptr : it->second.Get();
  }

  static std::map<std::string, ComPtr<ITypeInfo>> found_;
};

std::map<std::string, ComPtr<ITypeInfo>> TypeLibInterfaces::found_;

// One expected interface layout. own_methods leaves out what is inherited, so the difference
// between the two counts is the size of the base's table. For IIviDriverIdentity that is 14 - 8 =
// 6: three entries from IUnknown and three from IIviComponentIdentity.
struct Shape {
  const char* name;
  const IID* iid;
  const char* base;
  UINT own_methods;
  UINT vtable_entries;  // including IUnknown and every base
};

// A method added to an interface changes both counts in its row, and also the total of each
// interface derived from it. One more in IIviDriver would make IQORBRTDSimulator 21 entries while
// its own count stays 11.
const Shape kShapes[] = {
    {"IQORBRTDSimulator", &IID_IQORBRTDSimulator, "IIviDriver", 11, 20},
    {"IQORBRTDSimulatorChannels", &IID_IQORBRTDSimulatorChannels, "IUnknown", 3, 6},
    {"IQORBRTDSimulatorChannel", &IID_IQORBRTDSimulatorChannel, "IUnknown", 17, 20},
    {"IQORBRTDSimulatorChannelPreset", &IID_IQORBRTDSimulatorChannelPreset, "IUnknown", 4, 7},
    {"IQORBRTDSimulatorChannelRamp", &IID_IQORBRTDSimulatorChannelRamp, "IUnknown", 7, 10},
    {"IQORBRTDSimulatorPlatform", &IID_IQORBRTDSimulatorPlatform, "IUnknown", 3, 6},
    {"IQORBRTDSimulatorTrigger", &IID_IQORBRTDSimulatorTrigger, "IUnknown", 7, 10},
    {"IQORBRTDSimulatorCalibration", &IID_IQORBRTDSimulatorCalibration, "IUnknown", 9, 12},
    {"IQORBRTDSimulatorCalibrationCard", &IID_IQORBRTDSimulatorCalibrationCard, "IUnknown", 14, 17},
    {"IIviDriver", &IID_IIviDriver, "IUnknown", 6, 9},
    {"IIviDriverOperation", &IID_IIviDriverOperation, "IUnknown", 20, 23},
    {"IIviComponentIdentity", &IID_IIviComponentIdentity, "IUnknown", 3, 6},
    {"IIviDriverIdentity", &IID_IIviDriverIdentity, "IIviComponentIdentity", 8, 14},
    {"IIviDriverUtility", &IID_IIviDriverUtility, "IUnknown", 7, 10},
};

TEST_F(TypeLibInterfaces, MethodTablesFollowTheirBaseAndAreAutomationCompatible) {
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.name);
    ITypeInfo* info = Find(s.name);
    ASSERT_NE(info, nullptr);
    ScopedTypeAttr attr(info);
    ASSERT_EQ(info->GetTypeAttr(attr.out()), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_INTERFACE);
    EXPECT_TRUE(IsEqualGUID(attr->guid, *s.iid));
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FOLEAUTOMATION);
    // The interfaces are called through their method tables only; neither dual nor IDispatch-based
    // ones are accepted.
    EXPECT_FALSE(attr->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE));
    EXPECT_EQ(attr->cFuncs, s.own_methods);
    // The library gives the table size in bytes, inherited entries included. With 8-byte pointers
    // the 20 entries of IQORBRTDSimulator make 160.
    EXPECT_EQ(attr->cbSizeVft, s.vtable_entries * sizeof(void*));
    // Exactly one base is required, which also makes index 0 valid for the lookup that follows.
    ASSERT_EQ(attr->cImplTypes, 1);
    HREFTYPE base = 0;
    ASSERT_EQ(info->GetRefTypeOfImplType(0, &base), S_OK);
    EXPECT_EQ(Resolve(info, base).name, s.base);
    // Own methods come directly after the inherited ones. IQORBRTDSimulator has 20 - 11 = 9, so
    // its first method sits at byte offset 72 and its last at 152 with 8-byte pointers.
    const UINT first_slot = s.vtable_entries - s.own_methods;
    for (UINT i = 0; i < attr->cFuncs; ++i) {
      FUNCDESC* func = nullptr;
      ASSERT_EQ(info->GetFuncDesc(i, &func), S_OK);
      // The cast matches the signed 16-bit type of oVft. A mismatch is recorded without leaving
      // the loop, so the release below is still reached.
      EXPECT_EQ(func->oVft, static_cast<SHORT>((first_slot + i) * sizeof(void*))) << i;
      // The description belongs to the type info and has to be handed back to the same one that
      // supplied it.
      info->ReleaseFuncDesc(func);
    }
  }
}

// Expected method texts of one interface, compared letter for letter with what Signature builds,
// so spacing, the order of directions and the case of parameter names count.
struct Declaration {
  const char* name;
  std::vector<const char*> methods;
};

// Each row holds an interface's own methods only; inherited ones stand in the row of the base. A
// property that can be read and written takes two entries, get first. The value passed to a put
// accessor has a type but no name, as in "put_Delay([in] long)". The imported interfaces name
// their result "val", the driver's own ones "Val".
const Declaration kDeclarations[] = {
    {"IQORBRTDSimulator", {
        "Initiate()",
        "Abort()",
        "get_BackplaneFailsafe([out,retval] VARIANT_BOOL* Val)",
        "get_Channels([out,retval] IQORBRTDSimulatorChannels** Val)",
        "get_Platform([out,retval] IQORBRTDSimulatorPlatform** Val)",
        "get_Trigger([out,retval] IQORBRTDSimulatorTrigger** Val)",
        "get_Calibration([out,retval] IQORBRTDSimulatorCalibration** Val)",
        "get_Mode([out,retval] QORBRTDSimulatorModeEnum* Val)",
        "put_Mode([in] QORBRTDSimulatorModeEnum)",
        "get_Delay([out,retval] long* Val)",
        "put_Delay([in] long)",
    }},
    {"IQORBRTDSimulatorChannels", {
        "get_Count([out,retval] long* Val)",
        "get_Name([in] long Index, [out,retval] BSTR* Val)",
        "get_Item([in] BSTR Name, [out,retval] IQORBRTDSimulatorChannel** Val)",
    }},
    {"IQORBRTDSimulatorChannel", {
        "ConfigureTemperature([in] QORBRTDSimulatorRTDTypeEnum RTDType, [in] QORBRTDSimulatorEUConversionEnum EUConversion)",
        "GetCoefficients([in,out] SAFEARRAY(double)* RTD)",
        "ResetOverCurrent()",
        "get_Enabled([out,retval] VARIANT_BOOL* Val)",
        "put_Enabled([in] VARIANT_BOOL)",
        "get_EUConversion([out,retval] QORBRTDSimulatorEUConversionEnum* Val)",
        "put_EUConversion([in] QORBRTDSimulatorEUConversionEnum)",
        "get_LatchedOverCurrent([out,retval] VARIANT_BOOL* Val)",
        "get_MeasuredCurrent([out,retval] double* Val)",
        "get_MeasuredResistance([out,retval] double* Val)",
        "get_Output([out,retval] double* Val)",
        "put_Output([in] double)",
        "get_OverCurrent([out,retval] VARIANT_BOOL* Val)",
        "get_Preset([out,retval] IQORBRTDSimulatorChannelPreset** Val)",
        "get_RTDType([out,retval] QORBRTDSimulatorRTDTypeEnum* Val)",
        "put_RTDType([in] QORBRTDSimulatorRTDTypeEnum)",
        "get_Ramp([out,retval] IQORBRTDSimulatorChannelRamp** Val)",
    }},
    {"IQORBRTDSimulatorChannelPreset", {
        "GetPresetPoints([in,out] SAFEARRAY(double)* PresetPoints)",
        "PutPresetPoints([in] SAFEARRAY(double)* PresetPoints)",
        "get_Mode([out,retval] QORBRTDSimulatorPresetModeEnum* Val)",
        "put_Mode([in] QORBRTDSimulatorPresetModeEnum)",
    }},
    {"IQORBRTDSimulatorChannelRamp", {
        "Configure([in] double EndResistance, [in] double RampTime, [in] double TriggerOutputLevel)",
        "get_EndResistance([out,retval] double* Val)",
        "put_EndResistance([in] double)",
        "get_RampTime([out,retval] double* Val)",
        "put_RampTime([in] double)",
        "get_TriggerOutputLevel([out,retval] double* Val)",
        "put_TriggerOutputLevel([in] double)",
    }},
    {"IQORBRTDSimulatorPlatform", {
        "CloseLogFile()",
        "OpenLogFile([in] BSTR FileName, [in] BSTR AccessMode)",
        "get_SerialNumber([out,retval] BSTR* Val)",
    }},
    {"IQORBRTDSimulatorTrigger", {
        "SendSoftwareTrigger()",
        "get_TriggerInput([out,retval] QORBRTDSimulatorTriggerInputEnum* Val)",
        "put_TriggerInput([in] QORBRTDSimulatorTriggerInputEnum)",
        "get_TriggerOutput([out,retval] QORBRTDSimulatorTriggerOutputEnum* Val)",
        "put_TriggerOutput([in] QORBRTDSimulatorTriggerOutputEnum)",
        "get_TriggerOutputReferenceChannel([out,retval] BSTR* Val)",
        "put_TriggerOutputReferenceChannel([in] BSTR)",
    }},
    {"IQORBRTDSimulatorCalibration", {
        "Load([in] long CalibrationSet)",
        "Save([in] long CalibrationSet, [in] long Password)",
        "Read([in] BSTR ChannelName, [in] QORBRTDSimulatorCalibrationConstantEnum Type, [in,out] double* Value)",
        "Write([in] BSTR ChannelName, [in] QORBRTDSimulatorCalibrationConstantEnum Type, [in] double Value)",
        "ReadFile([in] long CalibrationSet, [in,out] BSTR* String)",
        "WriteFile([in] long CalibrationSet, [in] long Password, [in] BSTR Data)",
        "get_CalMode([out,retval] VARIANT_BOOL* Val)",
        "put_CalMode([in] VARIANT_BOOL)",
        "get_Card([out,retval] IQORBRTDSimulatorCalibrationCard** Val)",
    }},
    {"IQORBRTDSimulatorCalibrationCard", {
        "get_BackplaneConnectionEnabled([out,retval] VARIANT_BOOL* Val)",
        "put_BackplaneConnectionEnabled([in] VARIANT_BOOL)",
        "get_BackplaneConnectionChannel([out,retval] BSTR* Val)",
        "put_BackplaneConnectionChannel([in] BSTR)",
        "get_RawDac([in] BSTR Channel, [out,retval] long* Val)",
        "put_RawDac([in] BSTR Channel, [in] long)",
        "get_RawDigipot([in] BSTR Channel, [out,retval] long* Val)",
        "put_RawDigipot([in] BSTR Channel, [in] long)",
        "get_VoltageGain([in] BSTR Channel, [out,retval] QORBRTDSimulatorCalibrationGainEnum* Val)",
        "put_VoltageGain([in] BSTR Channel, [in] QORBRTDSimulatorCalibrationGainEnum)",
        "get_CurrentGain([in] BSTR Channel, [out,retval] QORBRTDSimulatorCalibrationGainEnum* Val)",
        "put_CurrentGain([in] BSTR Channel, [in] QORBRTDSimulatorCalibrationGainEnum)",
        "get_RawVoltage([in] BSTR Channel, [out,retval] long* Val)",
        "get_RawCurrent([in] BSTR Channel, [out,retval] long* Val)",
    }},
    {"IIviDriver", {
        "get_DriverOperation([out,retval] IIviDriverOperation** val)",
        "get_Identity([out,retval] IIviDriverIdentity** val)",
        "get_Utility([out,retval] IIviDriverUtility** val)",
        "Initialize([in] BSTR ResourceName, [in] VARIANT_BOOL IdQuery, [in] VARIANT_BOOL Reset, "
        "[in] BSTR OptionString)",
        "get_Initialized([out,retval] VARIANT_BOOL* val)",
        "Close()",
    }},
    {"IIviDriverOperation", {
        "get_LogicalName([out,retval] BSTR* val)",
        "get_IoResourceDescriptor([out,retval] BSTR* val)",
        "get_Cache([out,retval] VARIANT_BOOL* val)",
        "put_Cache([in] VARIANT_BOOL)",
        "get_InterchangeCheck([out,retval] VARIANT_BOOL* val)",
        "put_InterchangeCheck([in] VARIANT_BOOL)",
        "get_QueryInstrumentStatus([out,retval] VARIANT_BOOL* val)",
        "put_QueryInstrumentStatus([in] VARIANT_BOOL)",
        "get_RangeCheck([out,retval] VARIANT_BOOL* val)",
        "put_RangeCheck([in] VARIANT_BOOL)",
        "get_RecordCoercions([out,retval] VARIANT_BOOL* val)",
        "put_RecordCoercions([in] VARIANT_BOOL)",
        "get_Simulate([out,retval] VARIANT_BOOL* val)",
        "put_Simulate([in] VARIANT_BOOL)",
        "get_DriverSetup([out,retval] BSTR* val)",
        "InvalidateAllAttributes()",
        "ClearInterchangeWarnings()",
        "GetNextInterchangeWarning([out,retval] BSTR* val)",
        "ResetInterchangeCheck()",
        "GetNextCoercionRecord([out,retval] BSTR* val)",
    }},
    {"IIviComponentIdentity", {
        "get_Description([out,retval] BSTR* val)",
        "get_Revision([out,retval] BSTR* val)",
        "get_Vendor([out,retval] BSTR* val)",
    }},
    {"IIviDriverIdentity", {
        "get_InstrumentManufacturer([out,retval] BSTR* val)",
        "get_InstrumentModel([out,retval] BSTR* val)",
        "get_InstrumentFirmwareRevision([out,retval] BSTR* val)",
        "get_Identifier([out,retval] BSTR* val)",
        "get_SupportedInstrumentModels([out,retval] BSTR* val)",
        "get_SpecificationMajorVersion([out,retval] long* val)",
        "get_SpecificationMinorVersion([out,retval] long* val)",
        "get_GroupCapabilities([out,retval] BSTR* val)",
    }},
    {"IIviDriverUtility", {
        "Reset()",
        "ResetWithDefaults()",
        "Disable()",
        "SelfTest([in,out] long* TestResult, [in,out] BSTR* TestMessage)",
        "ErrorQuery([in,out] long* ErrorCode, [in,out] BSTR* ErrorMessage)",
        "LockObject()",
        "UnlockObject()",
    }},
};

TEST_F(TypeLibInterfaces, MethodsAreDeclaredInTableOrderWithTheirParameters) {
  for (const Declaration& d : kDeclarations) {
    SCOPED_TRACE(d.name);
    ITypeInfo* info = Find(d.name);
    ASSERT_NE(info, nullptr);
    ScopedTypeAttr attr(info);
    ASSERT_EQ(info->GetTypeAttr(attr.out()), S_OK);
    // Has to be fatal, since the loop below indexes the expected list with the library's count.
    ASSERT_EQ(attr->cFuncs, d.methods.size());
    // Together with the offset check above, the index fixes the table slot: get_Mode is entry 7 of
    // IQORBRTDSimulator, so it sits in slot 9 + 7 = 16. Reordering methods breaks clients already
    // compiled against the old slots even if each text stays the same.
    for (UINT i = 0; i < attr->cFuncs; ++i) EXPECT_EQ(Signature(info, i), d.methods[i]) << i;
  }
}

// Own interfaces carry "<name> interface." and every member a help string of at
// most 255 characters and a help context.
TEST_F(TypeLibInterfaces, HelpStringsAndContexts) {
  for (const Shape& s : kShapes) {
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. It
    // skips the five IIvi rows, whose help texts come from the imported library.
    if (std::string(s.name).rfind("IQORB", 0) != 0) continue;
    SCOPED_TRACE(s.name);
    ITypeInfo* info = Find(s.name);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Describe(info).help, std::string(s.name) + " interface.");
    // The bound comes from the table, not from the library. If the library has fewer methods,
    // GetFuncDesc fails and the assertion ends the test.
    for (UINT i = 0; i < s.own_methods; ++i) {
      FUNCDESC* func = nullptr;
      ASSERT_EQ(info->GetFuncDesc(i, &func), S_OK);
      // Documentation is looked up by member id, which must be read from func before the
      // description is released.
      const Doc doc = Describe(info, func->memid);
      EXPECT_FALSE(doc.help.empty()) << doc.name;
      EXPECT_LE(doc.help.size(), 255u) << doc.name;
      EXPECT_NE(doc.context, 0u) << doc.name;
      info->ReleaseFuncDesc(func);
    }
  }
}

// Picks a method by its index in the interface, the same numbering as in kDeclarations: entry 10
// of IQORBRTDSimulatorChannel is get_Output. If methods move there, the index here has to move
// with them.
struct LongHelp {
  const char* interface_name;
  UINT method;
  const char* ending;  // the last characters of a 255-character help string
};

// Texts that stop at the 255-character limit, one of them padded to it.
const LongHelp kLongHelp[] = {
    {"IQORBRTDSimulator", 0, "resistance preset and temperatur"},
    {"IQORBRTDSimulatorChannel", 10, "resistance preset and tempe"},
    {"IQORBRTDSimulatorChannelRamp", 1, "User input resistance in"},
    {"IQORBRTDSimulatorChannelPreset", 2,
     "Default is QORBRTDSimulatorPresetModeCyclic."
     "                                                               1"},
};

TEST_F(TypeLibInterfaces, LongHelpStringsAreKeptAtTheLimit) {
  for (const LongHelp& h : kLongHelp) {
    SCOPED_TRACE(h.interface_name);
    ITypeInfo* info = Find(h.interface_name);
    ASSERT_NE(info, nullptr);
    FUNCDESC* func = nullptr;
    ASSERT_EQ(info->GetFuncDesc(h.method, &func), S_OK);
    // Copied into a string of its own, so the description can be released before the assertion
    // that may leave the test early.
    const std::string help = Describe(info, func->memid).help;
    info->ReleaseFuncDesc(func);
    const std::string ending = h.ending;
    // Exact equality, unlike the upper bound in the previous test: a text cut shorter, or one
    // whose padding was trimmed, fails here.
    EXPECT_EQ(help.size(), 255u);
    // Guards the subtraction below. The sizes are unsigned, so a help text shorter than the ending
    // would wrap around to a huge position and make substr throw.
    ASSERT_GE(help.size(), ending.size());
    // Compares the tail only. "User input resistance in" has 24 characters, so the comparison
    // starts at position 255 - 24 = 231.
    EXPECT_EQ(help.substr(help.size() - ending.size()), ending);
  }
}

}  // namespace
}  // namespace qorb::test
