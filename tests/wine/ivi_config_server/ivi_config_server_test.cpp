// The stand-in as a client meets it: created by its published class identifier, located by
// its two settings, filled from a store file, and read through its interfaces both by
// their tables and by member name through IDispatch.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>

#include "ivi_config_server.h"
#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_ptr.h"
#include "platform/com_support/com_variant.h"
#include "standin_fixture.h"

namespace {

const char kStore[] =
    "[DriverSession RTDBench]\n"
    "Cache = false\n"
    "Simulate = true\n"
    "DriverSetup = Model=qm3300-4251\n"
    "HardwareAsset = Card\n"
    "SoftwareModule = QORBRTDSimulator\n"
    "VirtualName ch = CH 1:8:1\n"
    "Setting String model = qm3300-4251\n"
    "Setting Integer Count = 7\n"
    "Setting Real Gain = 0.25\n"
    "Setting Boolean Fast = true\n"
    "[DriverSession Bare]\n"
    "[LogicalName MyRTD]\n"
    "Session = RTDBench\n"
    "[HardwareAsset Card]\n"
    "IOResourceDescriptor = TCPIP0::192.0.2.10::INSTR\n"
    "[SoftwareModule QORBRTDSimulator]\n"
    "Prefix = QORBRTDSimulator\n"
    "PhysicalName Channel!!CH1 = Output A\n";

std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

class StandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_TRUE(SUCCEEDED(registration_.Result())) << registration_.LoadFailure();
    storePath_ = folder_.Write(L"bench.store", kStore);
  }
  void TearDown() override { CoUninitialize(); }

  ComPtr<IIviConfigStore> CreateStore() {
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(CoCreateInstance(CLSID_IviConfigStore, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.OutVoid()), S_OK);
    ComPtr<IIviConfigStore> store;
    if (unknown) {
      EXPECT_EQ(OleRun(unknown.Get()), S_OK);
      EXPECT_EQ(unknown.As(&store), S_OK);
    }
    return store;
  }

  ComPtr<IIviConfigStore> LoadedStore() {
    ComPtr<IIviConfigStore> store = CreateStore();
    ComBstr path = ComBstr::Copy(storePath_.c_str());
    EXPECT_EQ(store->Deserialize(path.Get()), S_OK);
    return store;
  }

  StandInRegistration registration_;
  StoreLocations locations_;
  StoreFolder folder_;
  std::wstring storePath_;
};

TEST_F(StandInTest, ReadsItsLocationsFromTheProcessEnvironmentAndTheRegistry) {
  locations_.SetProcessDefault(L"C:\\stores\\process.store");
  locations_.SetMaster(L"C:\\stores\\master.store");
  ComPtr<IIviConfigStore> store = CreateStore();
  ComBstr text;
  ASSERT_EQ(store->get_ProcessDefaultLocation(text.Out()), S_OK);
  EXPECT_EQ(Text(text.Get()), L"C:\\stores\\process.store");
  ASSERT_EQ(store->get_MasterLocation(text.Out()), S_OK);
  EXPECT_EQ(Text(text.Get()), L"C:\\stores\\master.store");

  locations_.SetProcessDefault(L"");
  locations_.SetMaster(L"");
  store = CreateStore();
  store->get_ProcessDefaultLocation(text.Out());
  EXPECT_EQ(Text(text.Get()), L"");
  store->get_MasterLocation(text.Out());
  EXPECT_EQ(Text(text.Get()), L"");
}

TEST_F(StandInTest, ResolvesALogicalNameToItsSessionWithEverythingItNames) {
  ComPtr<IIviConfigStore> store = LoadedStore();
  ComBstr name = ComBstr::Copy(L"MyRTD");
  ComPtr<IIviDriverSession> session;
  ASSERT_EQ(store->GetDriverSession(name.Get(), session.Out()), S_OK);
  ComBstr text;
  session->get_Name(text.Out());
  EXPECT_EQ(Text(text.Get()), L"RTDBench");
  VARIANT_BOOL flag = VARIANT_TRUE;
  session->get_Cache(&flag);
  EXPECT_EQ(flag, VARIANT_FALSE);
  session->get_Simulate(&flag);
  EXPECT_EQ(flag, VARIANT_TRUE);
  session->get_DriverSetup(text.Out());
  EXPECT_EQ(Text(text.Get()), L"Model=qm3300-4251");

  ComPtr<IIviHardwareAsset> asset;
  ASSERT_EQ(session->get_HardwareAsset(asset.Out()), S_OK);
  ASSERT_TRUE(asset);
  asset->get_IOResourceDescriptor(text.Out());
  EXPECT_EQ(Text(text.Get()), L"TCPIP0::192.0.2.10::INSTR");

  ComPtr<IIviVirtualNameCollection> names;
  ASSERT_EQ(session->get_VirtualNames(names.Out()), S_OK);
  LONG count = 0;
  names->get_Count(&count);
  ASSERT_EQ(count, 1);
  ComVariant index;
  V_VT(index.Get()) = VT_I4;
  V_I4(index.Get()) = 1;
  ComPtr<IIviVirtualName> virtualName;
  ASSERT_EQ(names->get_Item(*index.Get(), virtualName.Out()), S_OK);
  ComPtr<IIviVirtualRangeCollection> ranges;
  virtualName->get_VirtualRanges(ranges.Out());
  ComPtr<IIviVirtualRange> range;
  ASSERT_EQ(ranges->get_Item(*index.Get(), range.Out()), S_OK);
  LONG max = 0;
  range->get_Max(&max);
  EXPECT_EQ(max, 8);

  ComBstr bare = ComBstr::Copy(L"Bare");
  ASSERT_EQ(store->GetDriverSession(bare.Get(), session.Out()), S_OK);
  EXPECT_EQ(session->get_HardwareAsset(asset.Out()), S_OK);
  EXPECT_FALSE(asset);
  ComPtr<IIviDataComponentCollection> components;
  session->get_DataComponents(components.Out());
  components->get_Count(&count);
  EXPECT_EQ(count, 0);
}

TEST_F(StandInTest, ServesInitialSettingsAsAStructureOfTypedComponents) {
  ComPtr<IIviConfigStore> store = LoadedStore();
  ComBstr name = ComBstr::Copy(L"RTDBench");
  ComPtr<IIviDriverSession> session;
  ASSERT_EQ(store->GetDriverSession(name.Get(), session.Out()), S_OK);
  ComPtr<IIviDataComponentCollection> components;
  session->get_DataComponents(components.Out());
  ComVariant key;
  V_VT(key.Get()) = VT_BSTR;
  V_BSTR(key.Get()) = SysAllocString(L"Configurable Initial Settings");
  ComPtr<IIviDataComponent> component;
  ASSERT_EQ(components->get_Item(*key.Get(), component.Out()), S_OK);
  ComPtr<IIviStructure> structure;
  ASSERT_EQ(component.As(&structure), S_OK);
  ComPtr<IIviDataComponentCollection> settings;
  structure->get_DataComponents(settings.Out());
  LONG count = 0;
  settings->get_Count(&count);
  ASSERT_EQ(count, 4);

  ComVariant index;
  V_VT(index.Get()) = VT_I4;
  V_I4(index.Get()) = 3;
  ASSERT_EQ(settings->get_Item(*index.Get(), component.Out()), S_OK);
  ComBstr type;
  component->get_Type(type.Out());
  EXPECT_EQ(Text(type.Get()), L"Real");
  ComPtr<IIviReal> real;
  ASSERT_EQ(component.As(&real), S_OK);
  double value = 0;
  real->get_Value(&value);
  EXPECT_EQ(value, 0.25);
  ComPtr<IIviBoolean> boolean;
  EXPECT_EQ(component.As(&boolean), E_NOINTERFACE);
}

// What a client that knows only member names does.
HRESULT GetByName(IDispatch* object, const wchar_t* member, VARIANT* result, VARIANT* argument = nullptr,
                  EXCEPINFO* exception = nullptr) {
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(member)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  DISPPARAMS params = {argument, nullptr, argument ? 1u : 0u, 0};
  EXCEPINFO ignored{};
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params,
                      result, exception ? exception : &ignored, nullptr);
  if (!exception) {
    SysFreeString(ignored.bstrSource);
    SysFreeString(ignored.bstrDescription);
    SysFreeString(ignored.bstrHelpFile);
  }
  return hr;
}

TEST_F(StandInTest, AnswersByMemberNameThroughIDispatch) {
  ComPtr<IIviConfigStore> store = LoadedStore();
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(store.As(&dispatch), S_OK);

  ComVariant name;
  V_VT(name.Get()) = VT_BSTR;
  V_BSTR(name.Get()) = SysAllocString(L"MyRTD");
  ComVariant session;
  ASSERT_EQ(GetByName(dispatch.Get(), L"GetDriverSession", session.Get(), name.Get()), S_OK);
  ASSERT_EQ(session.Type(), VT_DISPATCH);
  ComVariant asset;
  ASSERT_EQ(GetByName(V_DISPATCH(session.Get()), L"HardwareAsset", asset.Get()), S_OK);
  ComVariant descriptor;
  ASSERT_EQ(GetByName(V_DISPATCH(asset.Get()), L"IOResourceDescriptor", descriptor.Get()), S_OK);
  EXPECT_EQ(Text(V_BSTR(descriptor.Get())), L"TCPIP0::192.0.2.10::INSTR");

  ComVariant modules;
  ASSERT_EQ(GetByName(dispatch.Get(), L"SoftwareModules", modules.Get()), S_OK);
  ComVariant moduleName;
  V_VT(moduleName.Get()) = VT_BSTR;
  V_BSTR(moduleName.Get()) = SysAllocString(L"QORBRTDSimulator");
  ComVariant module;
  ASSERT_EQ(GetByName(V_DISPATCH(modules.Get()), L"Item", module.Get(), moduleName.Get()), S_OK);
  ComVariant prefix;
  ASSERT_EQ(GetByName(V_DISPATCH(module.Get()), L"Prefix", prefix.Get()), S_OK);
  EXPECT_EQ(Text(V_BSTR(prefix.Get())), L"QORBRTDSimulator");

  V_BSTR(name.Get())[0] = L'm';  // "myRTD": names match with their case
  EXCEPINFO exception{};
  EXPECT_EQ(GetByName(dispatch.Get(), L"GetDriverSession", session.Get(), name.Get(), &exception),
            DISP_E_EXCEPTION);
  EXPECT_EQ(exception.scode, E_INVALIDARG);
  EXPECT_NE(Text(exception.bstrDescription).find(L"myRTD"), std::wstring::npos);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
}

// A store object reads one store: a file that cannot be read or parsed fails and leaves
// it empty and free to read another; once one is read, another Deserialize is refused and
// the store and its objects stay as they are.
TEST_F(StandInTest, AFileThatCannotBeReadOrParsedFailsAndKeepsTheStore) {
  constexpr HRESULT kDeserializeFailed = static_cast<HRESULT>(0x80041200L);
  constexpr HRESULT kAlreadyDeserialized = static_cast<HRESULT>(0x80041201L);
  ComBstr name = ComBstr::Copy(L"MyRTD");
  const std::wstring cases[] = {
      folder_.PathOf(L"missing.store"),
      folder_.Write(L"bad.store", "[DriverSession s]\nCache = perhaps\n"),
      folder_.Write(L"big.store", std::string(1024 * 1024 + 1, '#')),
      L"",
  };
  ComPtr<IIviConfigStore> fresh = CreateStore();
  for (const std::wstring& path : cases) {
    ComBstr location = ComBstr::Copy(path.c_str());
    EXPECT_EQ(fresh->Deserialize(location.Get()), kDeserializeFailed);
    ComPtr<IErrorInfo> info;
    EXPECT_EQ(GetErrorInfo(0, info.Out()), S_OK);
    ComBstr actual;
    fresh->get_ActualLocation(actual.Out());
    EXPECT_EQ(Text(actual.Get()), L"");
  }
  ComBstr good = ComBstr::Copy(storePath_.c_str());
  ASSERT_EQ(fresh->Deserialize(good.Get()), S_OK);

  ComPtr<IIviConfigStore> store = LoadedStore();
  ComPtr<IIviDriverSession> held;
  ASSERT_EQ(store->GetDriverSession(name.Get(), held.Out()), S_OK);
  folder_.Write(L"other.store", "[DriverSession Other]\n");
  for (const std::wstring& path : {folder_.PathOf(L"other.store"), folder_.PathOf(L"bad.store")}) {
    ComBstr location = ComBstr::Copy(path.c_str());
    EXPECT_EQ(store->Deserialize(location.Get()), kAlreadyDeserialized);
    ComPtr<IErrorInfo> info;
    EXPECT_EQ(GetErrorInfo(0, info.Out()), S_OK);
  }
  ComBstr actual;
  store->get_ActualLocation(actual.Out());
  EXPECT_EQ(Text(actual.Get()), storePath_);
  ComBstr setup;
  EXPECT_EQ(held->get_DriverSetup(setup.Out()), S_OK);
  EXPECT_EQ(Text(setup.Get()), L"Model=qm3300-4251");
  ComPtr<IIviDriverSession> again;
  EXPECT_EQ(store->GetDriverSession(name.Get(), again.Out()), S_OK);
}

// The test fault switch, as store clients meet it through IDispatch: each kind on the
// member it names (alone, or qualified by its interface), every other member unchanged,
// and nothing left of it once it is taken away.
TEST_F(StandInTest, ATestFaultMakesOneMemberFailAsAServerWould) {
  struct Row {
    const wchar_t* member;
    TestFaultKind kind;
    HRESULT hr;
    HRESULT call;            // what GetIDsOfNames or Invoke returns
    HRESULT scode;           // the raised exception's code (DISP_E_EXCEPTION only)
    bool describedRaise;     // the exception carries a description
    bool errorInfo;          // error information is pending after the call
  };
  const Row rows[] = {
      {L"IIviDriverSession.HardwareAsset", TestFaultKind::kUnknownName, S_OK, DISP_E_UNKNOWNNAME, 0, false, false},
      {L"hardwareasset", TestFaultKind::kRaise, E_ACCESSDENIED, DISP_E_EXCEPTION, E_ACCESSDENIED, true, false},
      {L"HardwareAsset", TestFaultKind::kRaiseBare, E_FAIL, DISP_E_EXCEPTION, E_FAIL, false, false},
      {L"IIviDriverSession.HardwareAsset", TestFaultKind::kReturn, E_UNEXPECTED, E_UNEXPECTED, 0, false, false},
      {L"HardwareAsset", TestFaultKind::kReturnWithInfo, E_ACCESSDENIED, E_ACCESSDENIED, 0, false, true},
      {L"HardwareAsset", TestFaultKind::kWrongType, S_OK, S_OK, 0, false, false},
      {L"IIviHardwareAsset.HardwareAsset", TestFaultKind::kUnknownName, S_OK, S_OK, 0, false, false},
  };
  ComPtr<IIviConfigStore> store = LoadedStore();
  ComBstr name = ComBstr::Copy(L"MyRTD");
  ComPtr<IIviDriverSession> session;
  ASSERT_EQ(store->GetDriverSession(name.Get(), session.Out()), S_OK);
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::string(row.member, row.member + wcslen(row.member)) << " kind "
                                    << static_cast<int>(row.kind));
    StandInFault fault(row.member, row.kind, row.hr);
    ASSERT_EQ(fault.Result(), S_OK) << fault.LoadFailure();
    SetErrorInfo(0, nullptr);
    ComVariant value;
    EXCEPINFO exception{};
    EXPECT_EQ(GetByName(session.Get(), L"HardwareAsset", value.Get(), nullptr, &exception), row.call);
    EXPECT_EQ(exception.scode, row.scode);
    EXPECT_EQ(exception.bstrDescription != nullptr, row.describedRaise);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    ComPtr<IErrorInfo> info;
    EXPECT_EQ(GetErrorInfo(0, info.Out()) == S_OK, row.errorInfo);
    if (row.kind == TestFaultKind::kWrongType) EXPECT_EQ(value.Type(), static_cast<VARTYPE>(VT_ARRAY | VT_I4));
    // The members beside it answer as ever.
    ComVariant setup;
    EXPECT_EQ(GetByName(session.Get(), L"DriverSetup", setup.Get()), S_OK);
  }
  ComVariant asset;
  EXPECT_EQ(GetByName(session.Get(), L"HardwareAsset", asset.Get()), S_OK);
  EXPECT_EQ(asset.Type(), VT_DISPATCH);
  EXPECT_EQ(StandInFault(L"HardwareAsset", static_cast<TestFaultKind>(7)).Result(), E_INVALIDARG);
}

TEST(StandInRegistrationTest, UnregisteredTheClassCannotBeCreated) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  {
    StandInRegistration registration;
    ASSERT_TRUE(StoreClassIsRegistered());
  }
  EXPECT_FALSE(StoreClassIsRegistered());
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(CoCreateInstance(CLSID_IviConfigStore, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.OutVoid()),
            REGDB_E_CLASSNOTREG);
  CoUninitialize();
}

}  // namespace
