// The stand-in's writing side as an installer meets it: through IDispatch by member name
// alone, with its object classes found by name in its registered type library; what it
// keeps when it writes a store back; and each failure with its code and a description.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ivi_config_server.h"
#include "platform/ivi_config_server/store_errors.h"
#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_ptr.h"
#include "platform/com_support/com_variant.h"
#include "standin_fixture.h"

namespace {

// The tests count on this text in detail. UserBench holds QORBRTDSimulator and Scope holds
// OtherScope, so neither module can be removed at first. There are two modules, two sessions and
// two published APIs, and a collection's index follows the order here: OtherScope is module 1
// although its session comes second. IviDriver has no MinorVersion and counts as 1.0. OldPrefix is
// there to be replaced, and the Mystery setting to be carried through a write unchanged.
const char kMaster[] =
    "# the master store of a machine with other drivers\n"
    "[DriverSession UserBench]\n"
    "Simulate = true\n"
    "SoftwareModule = QORBRTDSimulator\n"
    "HardwareAsset = Card\n"
    "Setting Mystery m = kept as written\n"
    "[DriverSession Scope]\n"
    "SoftwareModule = OtherScope\n"
    "[LogicalName MyRTD]\n"
    "Session = UserBench\n"
    "[HardwareAsset Card]\n"
    "IOResourceDescriptor = TCPIP0::192.0.2.10::INSTR\n"
    "[PublishedAPI IviDriver]\n"
    "MajorVersion = 1\n"
    "Type = IVI-COM\n"
    "[PublishedAPI IviScope]\n"
    "MajorVersion = 4\n"
    "MinorVersion = 1\n"
    "Type = IVI-C\n"
    "[SoftwareModule OtherScope]\n"
    "Prefix = OtherScope\n"
    "ModulePath64 = OtherScope_64.dll\n"
    "PublishedAPI IviScope = 4.1 IVI-C\n"
    "PublishedAPI IviDriver = 1.0 IVI-COM\n"
    "[SoftwareModule QORBRTDSimulator]\n"
    "Prefix = OldPrefix\n";


// An argument of a call by name.
struct Arg {
  // The constructors are implicit so that a call can list plain values. A literal zero has to be
  // written 0L: a plain 0 converts equally well to a number and to either pointer, and the call
  // would be ambiguous. A bare nullptr is ambiguous too, hence the cast where a test passes no
  // object.
  Arg(const wchar_t* text) {  // NOLINT: arguments read as the values they are
    V_VT(value.Get()) = VT_BSTR;
    V_BSTR(value.Get()) = SysAllocString(text);
  }
  Arg(LONG number) {  // NOLINT
    V_VT(value.Get()) = VT_I4;
    V_I4(value.Get()) = number;
  }
  Arg(IDispatch* object) {  // NOLINT
    V_VT(value.Get()) = VT_DISPATCH;
    V_DISPATCH(value.Get()) = object;
    // The argument holds its own reference, so the object stays alive for the call even if the
    // caller's pointer was a temporary. A null object is allowed and is passed as VT_DISPATCH with
    // no pointer.
    if (object) object->AddRef();
  }
  // Declaring the copy constructor leaves Arg without a move, so std::move on an Arg and the
  // filling of a vector from a braced list both copy the value.
  Arg(const Arg& other) { value.CopyFrom(other.value.Get()); }
  Arg& operator=(const Arg&) = delete;
  ComVariant value;
};

// What a call by name gave: its HRESULT (the raised scode for DISP_E_EXCEPTION), result and
// the description of the failure.
struct Outcome {
  // Stays E_FAIL when the call could not be made because the object was null, so a lookup that
  // failed earlier shows up as a failed outcome and not as a crash.
  HRESULT hr = E_FAIL;
  ComVariant result;
  std::wstring description;
  // The pointer is borrowed from result, so a caller that needs the object after the Outcome is
  // gone puts it in a ComPtr. Null stands both for a result that is no object and for an object
  // property that is empty.
  IDispatch* Object() const { return V_VT(result.Get()) == VT_DISPATCH ? V_DISPATCH(result.Get()) : nullptr; }
  // The length comes from the BSTR itself. A result of another type gives an empty text, so a test
  // for an empty value should look at hr as well.
  std::wstring Text() const {
    return V_VT(result.Get()) == VT_BSTR ? std::wstring(V_BSTR(result.Get()), SysStringLen(V_BSTR(result.Get())))
                                         : std::wstring();
  }
};

// Makes one late-bound call: looks the member up by name, lays the arguments out as IDispatch
// wants them, and brings the two ways of reporting an error together in one Outcome. Get and Put
// are thin forms of it and differ only in the flags.
Outcome Invoke(IDispatch* object, const wchar_t* member, WORD flags, std::vector<Arg> args) {
  Outcome outcome;
  if (object == nullptr) return outcome;
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(member)};
  outcome.hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  // A name the object does not know ends here, with the code of GetIDsOfNames and no description.
  if (FAILED(outcome.hr)) return outcome;
  std::vector<VARIANT> reversed;
  // IDispatch takes arguments last first: Item("IviDriver", 1, 0, "IVI-C") is passed as "IVI-C",
  // 0, 1, "IviDriver". The VARIANTs are shallow copies whose strings and objects still belong to
  // args, so they must not be cleared here, and args has to outlive the call.
  for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(*it->value.Get());
  DISPID put = DISPID_PROPERTYPUT;
  // A property put must name its new value DISPID_PROPERTYPUT, as the one named argument, for both
  // kinds of put. It has no result, so no place for one is passed.
  const bool putting = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  DISPPARAMS params = {reversed.data(), putting ? &put : nullptr, static_cast<UINT>(reversed.size()),
                       putting ? 1u : 0u};
  EXCEPINFO exception{};
  // Clears the thread's error object first. Otherwise a description left by an earlier failure
  // could be taken for that of this call.
  SetErrorInfo(0, nullptr);
  outcome.hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                              putting ? nullptr : outcome.result.Get(), &exception, nullptr);
  if (outcome.hr == DISP_E_EXCEPTION) {
    // The generic code is replaced by the one the member raised, so that tests can compare hr with
    // kAlreadyExists and its like directly.
    outcome.hr = exception.scode;
    if (exception.bstrDescription) outcome.description = exception.bstrDescription;
  } else if (FAILED(outcome.hr)) {
    // The other way to report: the member returned its own code, and the description, if there is
    // one, is in the thread's error object.
    ComPtr<IErrorInfo> info;
    ComBstr text;
    if (GetErrorInfo(0, info.Out()) == S_OK && SUCCEEDED(info->GetDescription(text.Out())) && text.Get()) {
      outcome.description = text.Get();
    }
  }
  // The caller owns the strings of an EXCEPINFO. SysFreeString accepts null, so this holds for a
  // call that succeeded too.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return outcome;
}

Outcome Get(IDispatch* object, const wchar_t* member, std::vector<Arg> args = {}) {
  // Both flags are passed, so one helper serves methods such as Add and Serialize as well as
  // property reads, and the tests need not tell them apart.
  return Invoke(object, member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args));
}
// Objects can be assigned by value or by reference; a test passes DISPATCH_PROPERTYPUTREF for the
// second kind.
Outcome Put(IDispatch* object, const wchar_t* member, Arg value, WORD flags = DISPATCH_PROPERTYPUT) {
  std::vector<Arg> args;
  args.push_back(std::move(value));
  return Invoke(object, member, flags, std::move(args));
}

// Binary mode keeps the line ends as they are on disk, which the searches for whole lines ending
// in "\n" and the comparisons with kMaster depend on. A file that cannot be opened reads as empty.
// Within this namespace the name hides the Win32 function, which has to be called as ::ReadFile.
std::string ReadFile(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The files of a folder, by name.
std::vector<std::wstring> FilesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    // Subfolders are listed along with files; only the two entries for the folder itself and its
    // parent are left out.
    if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0) names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

class StandInWritingTest : public ::testing::Test {
 public:  // the rows of a table of cases use the fixture too
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_TRUE(SUCCEEDED(registration_.Result()));
    // The members were constructed before SetUp runs, so locations_ has already saved the
    // machine's own master location when it is changed here.
    master_ = folder_.Write(L"master.store", kMaster);
    locations_.SetMaster(master_);
  }
  // The tests keep their COM pointers in local variables, so these are released before this runs.
  // The DLL is freed later still, with registration_.
  void TearDown() override { CoUninitialize(); }

  // The store object, as the driver creates it.
  ComPtr<IDispatch> NewStore() {
    ComPtr<IDispatch> store;
    EXPECT_EQ(CoCreateInstance(CLSID_IviConfigStore, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, store.OutVoid()),
              S_OK);
    return store;
  }
  // Finds the store through the MasterLocation property, as an installer would, and reads it in.
  // Each call makes a new object, since a store object refuses a second Deserialize. Called after
  // a Serialize, it therefore shows what reached the disk and not what the first object remembers.
  ComPtr<IDispatch> MasterStore() {
    ComPtr<IDispatch> store = NewStore();
    const Outcome master = Get(store.Get(), L"MasterLocation");
    EXPECT_EQ(master.Text(), master_);
    EXPECT_EQ(Get(store.Get(), L"Deserialize", {master.Text().c_str()}).hr, S_OK);
    return store;
  }

  // A new object of the class named `name` in the type library the store class's key
  // names: the way an installer finds the classes on any server.
  ComPtr<IDispatch> New(const wchar_t* name) {
    // Room for a GUID in text form, which takes 38 characters and a null.
    wchar_t libid[64] = L"";
    DWORD bytes = sizeof libid;
    // The checks in this helper are EXPECT and not ASSERT because it returns a value, and a fatal
    // assertion can only stand in a function that returns void.
    EXPECT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, L"CLSID\\{EBC90D48-10D2-4E40-AE35-C993E127B815}\\TypeLib", nullptr,
                           RRF_RT_REG_SZ, nullptr, libid, &bytes),
              ERROR_SUCCESS);
    GUID library{};
    EXPECT_EQ(CLSIDFromString(libid, &library), S_OK);
    ComPtr<ITypeLib> typeLib;
    EXPECT_EQ(LoadRegTypeLib(library, 1, 0, LOCALE_NEUTRAL, typeLib.Out()), S_OK);
    ComPtr<IDispatch> object;
    // With no library there is nothing to search; the failed check above has already been
    // recorded.
    if (!typeLib) return object;
    for (UINT i = 0; i < typeLib->GetTypeInfoCount(); ++i) {
      ComBstr infoName;
      TYPEKIND kind;
      // Only coclasses are compared by name, so an interface or enumeration of the same name is
      // not taken for the class.
      if (FAILED(typeLib->GetTypeInfoType(i, &kind)) || kind != TKIND_COCLASS ||
          FAILED(typeLib->GetDocumentation(static_cast<INT>(i), infoName.Out(), nullptr, nullptr, nullptr)) ||
          wcscmp(infoName.Get(), name) != 0) {
        continue;
      }
      ComPtr<ITypeInfo> info;
      typeLib->GetTypeInfo(i, info.Out());
      TYPEATTR* attributes = nullptr;
      info->GetTypeAttr(&attributes);
      // The identifier is copied out first, because the attributes may not be read after
      // ReleaseTypeAttr.
      const CLSID clsid = attributes->guid;
      info->ReleaseTypeAttr(attributes);
      EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.OutVoid()), S_OK);
    }
    EXPECT_TRUE(object) << "no class named " << std::string(name, name + wcslen(name));
    return object;
  }

  // A published API is told from others by all four values together: IviDriver 1.0 IVI-COM and
  // IviDriver 1.0 IVI-C are two entries. The object belongs to no store until a test adds it to
  // one.
  ComPtr<IDispatch> NewApi(const wchar_t* name, LONG major, LONG minor, const wchar_t* type) {
    ComPtr<IDispatch> api = New(L"IviPublishedAPI");
    EXPECT_EQ(Put(api.Get(), L"Name", name).hr, S_OK);
    EXPECT_EQ(Put(api.Get(), L"MajorVersion", major).hr, S_OK);
    EXPECT_EQ(Put(api.Get(), L"MinorVersion", minor).hr, S_OK);
    EXPECT_EQ(Put(api.Get(), L"Type", type).hr, S_OK);
    return api;
  }

  // Sets the name alone. The module is loose until it is added to a store, and a test can use it
  // as it is to provoke a refusal.
  ComPtr<IDispatch> NewModule(const wchar_t* name) {
    ComPtr<IDispatch> module = New(L"IviSoftwareModule");
    EXPECT_EQ(Put(module.Get(), L"Name", name).hr, S_OK);
    return module;
  }

  // Static, so that the rows of the failure table can call it without a fixture. A failed read is
  // recorded and gives an empty pointer, on which Invoke then returns E_FAIL.
  static ComPtr<IDispatch> Collection(IDispatch* owner, const wchar_t* member) {
    Outcome got = Get(owner, member);
    EXPECT_EQ(got.hr, S_OK);
    return ComPtr<IDispatch>(got.Object());
  }

  // The order matters at the end of a test, when members go in reverse: the folder first, then the
  // location settings, and the registration last.
  StandInRegistration registration_;
  StoreLocations locations_;
  StoreFolder folder_;
  std::wstring master_;
};

// The install sequence: Deserialize(MasterLocation), the module of the same name changed in
// place (a session holds it), a missing global published API added before the module
// names it, Serialize(MasterLocation). A new store object then reads it all back, beside
// every entry of the store that the install did not touch.
TEST_F(StandInWritingTest, InstallsASoftwareModuleAndKeepsEverythingElse) {
  ComPtr<IDispatch> store = MasterStore();
  ComPtr<IDispatch> globals = Collection(store.Get(), L"PublishedAPIs");
  // Equal in all four values to the entry in kMaster, whose missing minor version counts as 0. The
  // next line differs only in its type and is accepted.
  EXPECT_EQ(Get(globals.Get(), L"Add", {NewApi(L"IviDriver", 1, 0, L"IVI-COM").Get()}).hr, kAlreadyExists);
  ASSERT_EQ(Get(globals.Get(), L"Add", {NewApi(L"IviDriver", 1, 0, L"IVI-C").Get()}).hr, S_OK);

  ComPtr<IDispatch> modules = Collection(store.Get(), L"SoftwareModules");
  // The module is fetched and changed in place. Removing it and adding a new one would be refused
  // while UserBench holds it.
  ComPtr<IDispatch> module(Get(modules.Get(), L"Item", {L"QORBRTDSimulator"}).Object());
  ASSERT_TRUE(module);
  const struct {
    const wchar_t* property;
    const wchar_t* value;
  } texts[] = {
      {L"Prefix", L"QORBRTDSimulator"}, {L"ProgID", L"QORBRTDSimulator.QORBRTDSimulator"},
      {L"Description", L"RTD simulator"}, {L"ModulePath64", L"QORBRTDSimulator.dll"}, {L"ModulePath32", L""},
      {L"SupportedInstrumentModels", L"qm3300-4251"}, {L"AssemblyQualifiedClassName", L""},
  };
  // The two empty texts are part of the check: they must be accepted here and read back as empty
  // further down.
  for (const auto& text : texts) ASSERT_EQ(Put(module.Get(), text.property, text.value).hr, S_OK);
  ComPtr<IDispatch> apis = Collection(module.Get(), L"PublishedAPIs");
  ASSERT_EQ(Get(apis.Get(), L"Add", {NewApi(L"IviDriver", 1, 0, L"IVI-COM").Get()}).hr, S_OK);
  // Accepted only because the same API went into the store's own collection above. A module of the
  // store may not name an API that the store lacks; that case gives kNotInGlobalCollection.
  ASSERT_EQ(Get(apis.Get(), L"Add", {NewApi(L"IviDriver", 1, 0, L"IVI-C").Get()}).hr, S_OK);
  ComPtr<IDispatch> channel = New(L"IviPhysicalName");
  ASSERT_EQ(Put(channel.Get(), L"Name", L"CH").hr, S_OK);
  ASSERT_EQ(Put(channel.Get(), L"RCName", L"Channel").hr, S_OK);
  ComPtr<IDispatch> range = New(L"IviPhysicalRange");
  ASSERT_EQ(Put(range.Get(), L"Name", L"R").hr, S_OK);
  ASSERT_EQ(Put(range.Get(), L"Min", 1).hr, S_OK);
  ASSERT_EQ(Put(range.Get(), L"Max", 8).hr, S_OK);
  // Built from the inside out: the range goes into the channel, then the channel into the module.
  // The module is already part of the store, so the Serialize below writes them all.
  ASSERT_EQ(Get(Collection(channel.Get(), L"PhysicalRanges").Get(), L"Add", {range.Get()}).hr, S_OK);
  ASSERT_EQ(Get(Collection(module.Get(), L"PhysicalNames").Get(), L"Add", {channel.Get()}).hr, S_OK);
  ASSERT_EQ(Get(store.Get(), L"Serialize", {master_.c_str()}).hr, S_OK);

  // A new store object, so that the values below come from the file.
  ComPtr<IDispatch> again = MasterStore();
  ComPtr<IDispatch> read = ComPtr<IDispatch>(
      Get(Collection(again.Get(), L"SoftwareModules").Get(), L"Item", {L"QORBRTDSimulator"}).Object());
  ASSERT_TRUE(read);
  for (const auto& text : texts) EXPECT_EQ(Get(read.Get(), text.property).Text(), text.value) << text.property;
  // ModulePath itself was never set. Read in a 64-bit process it gives the value that was put as
  // ModulePath64.
  EXPECT_EQ(Get(read.Get(), L"ModulePath").Text(), L"QORBRTDSimulator.dll");
  ComPtr<IDispatch> readApis = Collection(read.Get(), L"PublishedAPIs");
  // Item takes the four values that identify an API. The second lookup differs only in its type
  // and must find nothing, which shows that the type takes part in the match.
  EXPECT_EQ(Get(readApis.Get(), L"Item", {L"IviDriver", 1L, 0L, L"IVI-C"}).hr, S_OK);
  EXPECT_EQ(Get(readApis.Get(), L"Item", {L"IviDriver", 1L, 0L, L"IVI.NET"}).hr, kDoesNotExist);
  // A collection is read by a number that starts at 1 or by name, as the range is on the next
  // lines.
  ComPtr<IDispatch> readChannel(Get(Collection(read.Get(), L"PhysicalNames").Get(), L"Item", {1L}).Object());
  EXPECT_EQ(Get(readChannel.Get(), L"RCName").Text(), L"Channel");
  ComPtr<IDispatch> readRange(Get(Collection(readChannel.Get(), L"PhysicalRanges").Get(), L"Item", {L"R"}).Object());
  EXPECT_EQ(V_I4(Get(readRange.Get(), L"Max").result.Get()), 8);

  // Every other entry and value, as the file had them, and its section headers.
  const std::string written = ReadFile(master_);
  // Each text ends in a line break, so the whole end of the line has to match: "1.0 IVI-C" is not
  // found in "1.0 IVI-COM". That line can only come from the changed module, since OtherScope
  // names the IVI-COM type. The range set as Min 1 and Max 8 is written as 1:8.
  for (const char* line : {"[DriverSession UserBench]\n", "Simulate = true\n", "SoftwareModule = QORBRTDSimulator\n",
                           "Setting Mystery m = kept as written\n", "[DriverSession Scope]\n",
                           "[LogicalName MyRTD]\n", "Session = UserBench\n", "[HardwareAsset Card]\n",
                           "IOResourceDescriptor = TCPIP0::192.0.2.10::INSTR\n", "[PublishedAPI IviScope]\n",
                           "MajorVersion = 4\n", "MinorVersion = 1\n", "[SoftwareModule OtherScope]\n",
                           "ModulePath64 = OtherScope_64.dll\n", "PublishedAPI IviScope = 4.1 IVI-C\n",
                           "PublishedAPI IviDriver = 1.0 IVI-C\n", "PhysicalRange R = 1:8\n"}) {
    EXPECT_NE(written.find(line), std::string::npos) << line << " in\n" << written;
  }
  // The old value must be replaced, not kept beside the new one.
  EXPECT_EQ(written.find("OldPrefix"), std::string::npos);
  // The two APIs of kMaster and the one added above. The APIs added to the module are references
  // to these and add nothing to the count.
  EXPECT_EQ(V_I4(Get(Collection(again.Get(), L"PublishedAPIs").Get(), L"Count").result.Get()), 3);
  // Only the store is in its folder: no file of the write is left beside it.
  EXPECT_EQ(FilesIn(master_.substr(0, master_.rfind(L'\\'))), std::vector<std::wstring>{L"master.store"});
}

// A session holds its module: removing the module is refused (0x80041209) until the
// session is given none through the store's DriverSessions, by either kind of put. The
// session then stays with every other setting, and without a module.
TEST_F(StandInWritingTest, AModuleASessionHoldsIsRemovedOnlyOnceTheSessionHoldsNone) {
  ComPtr<IDispatch> store = MasterStore();
  ComPtr<IDispatch> modules = Collection(store.Get(), L"SoftwareModules");
  const Outcome refused = Get(modules.Get(), L"Remove", {L"QORBRTDSimulator"});
  EXPECT_EQ(refused.hr, kStillReferenced);
  // The description has to name the session, so that a user can see what still holds the module.
  EXPECT_NE(refused.description.find(L"UserBench"), std::wstring::npos) << refused.description;

  ComPtr<IDispatch> sessions = Collection(store.Get(), L"DriverSessions");
  ASSERT_EQ(V_I4(Get(sessions.Get(), L"Count").result.Get()), 2);
  ComPtr<IDispatch> bench(Get(sessions.Get(), L"Item", {1L}).Object());
  ASSERT_EQ(Get(bench.Get(), L"Name").Text(), L"UserBench");
  // Kept for later: the same object is put back into the session below.
  ComPtr<IDispatch> held(Get(bench.Get(), L"SoftwareModule").Object());
  ASSERT_TRUE(held);
  EXPECT_EQ(Get(held.Get(), L"Name").Text(), L"QORBRTDSimulator");
  // Another store's module, or an object of no store, is not one it can hold.
  EXPECT_EQ(Put(bench.Get(), L"SoftwareModule", NewModule(L"Loose").Get(), DISPATCH_PROPERTYPUTREF).hr, kDoesNotExist);
  // Moved to another module of the store and back, then to none.
  ComPtr<IDispatch> other(Get(modules.Get(), L"Item", {L"OtherScope"}).Object());
  ASSERT_EQ(Put(bench.Get(), L"SoftwareModule", other.Get(), DISPATCH_PROPERTYPUTREF).hr, S_OK);
  EXPECT_EQ(Get(ComPtr<IDispatch>(Get(bench.Get(), L"SoftwareModule").Object()).Get(), L"Name").Text(),
            L"OtherScope");
  // Now both sessions hold OtherScope, and QORBRTDSimulator is held by none. This shows that the
  // refusal follows the session's current module and not the one read from the file.
  EXPECT_EQ(Get(modules.Get(), L"Remove", {L"OtherScope"}).hr, kStillReferenced);
  ASSERT_EQ(Put(bench.Get(), L"SoftwareModule", held.Get()).hr, S_OK);
  // The cast picks the object constructor of Arg. A null object is how a session is told to hold
  // no module.
  ASSERT_EQ(Put(bench.Get(), L"SoftwareModule", static_cast<IDispatch*>(nullptr), DISPATCH_PROPERTYPUTREF).hr, S_OK);
  EXPECT_EQ(Get(bench.Get(), L"SoftwareModule").Object(), nullptr);
  ASSERT_EQ(Get(modules.Get(), L"Remove", {L"QORBRTDSimulator"}).hr, S_OK);
  ASSERT_EQ(Get(store.Get(), L"Serialize", {master_.c_str()}).hr, S_OK);

  ComPtr<IDispatch> again = MasterStore();
  // Looked up by the logical name MyRTD, which leads to UserBench. The name must still work after
  // the module is gone.
  const Outcome session = Get(again.Get(), L"GetDriverSession", {L"MyRTD"});
  ASSERT_EQ(session.hr, S_OK);
  const Outcome module = Get(session.Object(), L"SoftwareModule");
  // Having no module is not an error: the read succeeds and gives a null object.
  EXPECT_EQ(module.hr, S_OK);
  EXPECT_EQ(module.Object(), nullptr);
  EXPECT_EQ(V_I4(Get(Collection(again.Get(), L"SoftwareModules").Get(), L"Count").result.Get()), 1);
  const std::string written = ReadFile(master_);
  // The session's reference must be gone from the file too. The line for OtherScope, checked
  // below, belongs to the other session and must stay.
  EXPECT_EQ(written.find("SoftwareModule = QORBRTDSimulator\n"), std::string::npos) << written;
  for (const char* line : {"[DriverSession UserBench]\n", "Simulate = true\n", "HardwareAsset = Card\n",
                           "Setting Mystery m = kept as written\n", "[LogicalName MyRTD]\n",
                           "SoftwareModule = OtherScope\n"}) {
    EXPECT_NE(written.find(line), std::string::npos) << line << " in\n" << written;
  }
}

// A write while another process reads the store (the stand-in's own reader, which shares
// deletion) goes through, and the reader keeps what it opened; a new file that a writer
// stopped on the way left beside the store goes with the next write, one of a writer
// still running stays.
TEST_F(StandInWritingTest, AWriteGoesThroughAReaderAndClearsWhatAStoppedWriterLeft) {
  // The name of an unfinished file carries the process id of its writer. The id 4000000000 stands
  // for a process that is no longer there, while this test's own id belongs to one that surely
  // runs.
  const std::wstring stopped = master_ + L".4000000000-1.new";
  const std::wstring running = master_ + L"." + std::to_wstring(GetCurrentProcessId()) + L"-999.new";
  folder_.Write(L"master.store.4000000000-1.new", "half a store");
  folder_.Write(L"master.store." + std::to_wstring(GetCurrentProcessId()) + L"-999.new", "being written");
  ComPtr<IDispatch> store = MasterStore();
  // Sharing deletion but not writing means the store cannot be rewritten in place while this
  // handle is open; it can only be replaced by a new file.
  HANDLE reader = CreateFileW(master_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  ASSERT_EQ(Put(ComPtr<IDispatch>(Get(Collection(store.Get(), L"SoftwareModules").Get(), L"Item",
                                      {L"QORBRTDSimulator"}).Object()).Get(),
                L"Description", L"written while read").hr, S_OK);
  const Outcome written = Get(store.Get(), L"Serialize", {master_.c_str()});
  char first[8] = {};
  DWORD read = 0;
  // Read after the write, through the handle opened before it. The handle still belongs to the old
  // file.
  EXPECT_TRUE(::ReadFile(reader, first, 7, &read, nullptr));
  CloseHandle(reader);
  EXPECT_EQ(written.hr, S_OK) << std::string(written.description.begin(), written.description.end());
  EXPECT_EQ(std::string(first, read), std::string(kMaster, 7));
  EXPECT_NE(ReadFile(master_).find("written while read"), std::string::npos);
  // The file of the missing process is gone, and that of the running one was left alone.
  EXPECT_EQ(GetFileAttributesW(stopped.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW(running.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileW(running.c_str());
}

// A write that fails leaves the store file whole, and nothing of the write beside it.
TEST_F(StandInWritingTest, AFailedSerializeLeavesTheOldStoreWhole) {
  ComPtr<IDispatch> store = MasterStore();
  ComPtr<IDispatch> modules = Collection(store.Get(), L"SoftwareModules");
  // Two modules of one name (by a rename after Add) cannot be written.
  ComPtr<IDispatch> twin(Get(modules.Get(), L"Item", {L"OtherScope"}).Object());
  // Add would refuse a second module of this name, but a rename is accepted, so the clash is only
  // found when the store is written.
  ASSERT_EQ(Put(twin.Get(), L"Name", L"QORBRTDSimulator").hr, S_OK);
  const Outcome refused = Get(store.Get(), L"Serialize", {master_.c_str()});
  EXPECT_EQ(refused.hr, kSerializeFailed);
  EXPECT_NE(refused.description.find(L"two software modules"), std::wstring::npos);
  // Compared as a whole, so even a partly written or merely reordered file would fail here.
  EXPECT_EQ(ReadFile(master_), kMaster);

  // A target that cannot be replaced (a folder): the new file is written and taken away.
  ASSERT_EQ(Put(twin.Get(), L"Name", L"OtherScope").hr, S_OK);
  const std::wstring folder = folder_.PathOf(L"a folder");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  EXPECT_EQ(Get(store.Get(), L"Serialize", {folder.c_str()}).hr, kSerializeFailed);
  EXPECT_EQ(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  std::vector<std::wstring> left = FilesIn(master_.substr(0, master_.rfind(L'\\')));
  EXPECT_EQ(left.size(), 2u);  // the store and the folder
  // StoreFolder deletes files but no subfolders, and could not remove its own folder if this one
  // stayed.
  RemoveDirectoryW(folder.c_str());
  EXPECT_EQ(ReadFile(master_), kMaster);
}

// Each failure of the API, with its code and a description, the store as it was.
TEST_F(StandInWritingTest, EachFailureHasItsCodeAndADescription) {
  // One failing call: what it is, how it is made, and the code it must give. The act receives the
  // fixture and a store object that has just been read, so rows do not depend on each other's
  // changes.
  struct Row {
    const char* what;
    std::function<Outcome(StandInWritingTest&, IDispatch* store)> act;
    HRESULT hr;
  };
  const std::wstring missing = folder_.PathOf(L"missing.store");
  // Named as an existing file that Deserialize must reject. It is also what the first row passes,
  // where the answer is still kAlreadyDeserialized: the state of the object is reported, not the
  // content of the file.
  const std::wstring broken = folder_.Write(L"broken.store", "[DriverSession s]\nCache = perhaps\n");
  const Row rows[] = {
      {"a second Deserialize", [&](StandInWritingTest&, IDispatch* s) { return Get(s, L"Deserialize", {broken.c_str()}); },
       kAlreadyDeserialized},
      {"Deserialize of a missing file",
       [&](StandInWritingTest& t, IDispatch*) { return Get(t.NewStore().Get(), L"Deserialize", {missing.c_str()}); },
       kDeserializeFailed},
      {"Deserialize of a file that is no store",
       [&](StandInWritingTest& t, IDispatch*) { return Get(t.NewStore().Get(), L"Deserialize", {broken.c_str()}); },
       kDeserializeFailed},
      {"Deserialize of a missing master store",
       [&](StandInWritingTest& t, IDispatch*) {
         // The same missing path gives kDeserializeFailed two rows up. It becomes kMasterNotFound
         // only when it is also the master location, which the loop sets right again after the
         // row.
         t.locations_.SetMaster(missing);
         return Get(t.NewStore().Get(), L"Deserialize", {missing.c_str()});
       },
       kMasterNotFound},
      {"a module of a name the store holds",
       [](StandInWritingTest& t, IDispatch* s) {
         return Get(Collection(s, L"SoftwareModules").Get(), L"Add", {t.NewModule(L"OtherScope").Get()});
       },
       kAlreadyExists},
      {"a module without a name",
       [](StandInWritingTest& t, IDispatch* s) {
         // Made with New and not NewModule, because NewModule would give it a name.
         return Get(Collection(s, L"SoftwareModules").Get(), L"Add", {t.New(L"IviSoftwareModule").Get()});
       },
       E_INVALIDARG},
      {"a module that names a published API the store does not hold",
       [](StandInWritingTest& t, IDispatch* s) {
         ComPtr<IDispatch> module = t.NewModule(L"New");
         // A loose module may name any API, as there is no store to check it against yet. The
         // refusal comes when the module is added to the store. In the next row the module is
         // already in the store, and adding the API itself is refused.
         Get(Collection(module.Get(), L"PublishedAPIs").Get(), L"Add", {t.NewApi(L"IviDmm", 4, 0, L"IVI-C").Get()});
         return Get(Collection(s, L"SoftwareModules").Get(), L"Add", {module.Get()});
       },
       kNotInGlobalCollection},
      {"a published API the store does not hold, added to one of its modules",
       [](StandInWritingTest& t, IDispatch* s) {
         ComPtr<IDispatch> module(Get(Collection(s, L"SoftwareModules").Get(), L"Item", {L"OtherScope"}).Object());
         return Get(Collection(module.Get(), L"PublishedAPIs").Get(), L"Add", {t.NewApi(L"IviDmm", 4, 0, L"IVI-C").Get()});
       },
       kNotInGlobalCollection},
      {"a published API twice",
       [](StandInWritingTest& t, IDispatch* s) {
         return Get(Collection(s, L"PublishedAPIs").Get(), L"Add", {t.NewApi(L"IviScope", 4, 1, L"IVI-C").Get()});
       },
       kAlreadyExists},
      {"removing a published API a module names",
       [](StandInWritingTest&, IDispatch* s) {
         // OtherScope names this API, so it is held in the way a session holds a module.
         return Get(Collection(s, L"PublishedAPIs").Get(), L"Remove", {L"IviScope", 4L, 1L, L"IVI-C"});
       },
       kStillReferenced},
      {"removing a module the store does not hold",
       [](StandInWritingTest&, IDispatch* s) { return Get(Collection(s, L"SoftwareModules").Get(), L"Remove", {L"None"}); },
       kDoesNotExist},
      {"a module the store does not hold",
       [](StandInWritingTest&, IDispatch* s) { return Get(Collection(s, L"SoftwareModules").Get(), L"Item", {L"None"}); },
       kDoesNotExist},
      {"an index outside the collection",
       [](StandInWritingTest&, IDispatch* s) { return Get(Collection(s, L"SoftwareModules").Get(), L"Item", {3L}); },
       kDoesNotExist},
      {"setting ModulePath in a 64-bit process",
       [](StandInWritingTest& t, IDispatch*) { return Put(t.NewModule(L"m").Get(), L"ModulePath", L"m.dll"); },
       kModulePathFrom64Bit},
      {"an object of another class than the collection's",
       [](StandInWritingTest& t, IDispatch* s) {
         return Get(Collection(s, L"SoftwareModules").Get(), L"Add", {t.New(L"IviPublishedAPI").Get()});
       },
       E_INVALIDARG},
      {"an object that is not the stand-in's", [](StandInWritingTest&, IDispatch* s) {
         return Get(Collection(s, L"SoftwareModules").Get(), L"Add", {s});
       },
       E_INVALIDARG},
      {"a name with a line break",
       [](StandInWritingTest& t, IDispatch*) { return Put(t.New(L"IviSoftwareModule").Get(), L"Name", L"a\nb"); },
       E_INVALIDARG},
      {"a physical name's name with '='",
       [](StandInWritingTest& t, IDispatch*) { return Put(t.New(L"IviPhysicalName").Get(), L"Name", L"a=b"); },
       E_INVALIDARG},
      {"a physical name inside itself",
       [](StandInWritingTest& t, IDispatch*) {
         ComPtr<IDispatch> outer = t.New(L"IviPhysicalName");
         ComPtr<IDispatch> inner = t.New(L"IviPhysicalName");
         Put(outer.Get(), L"Name", L"outer");
         Put(inner.Get(), L"Name", L"inner");
         Get(Collection(outer.Get(), L"PhysicalNames").Get(), L"Add", {inner.Get()});
         // The inner name is already inside the outer one. Adding the outer to the inner would
         // close a ring, and a walk through the tree would never end.
         return Get(Collection(inner.Get(), L"PhysicalNames").Get(), L"Add", {outer.Get()});
       },
       E_INVALIDARG},
      {"Serialize into a folder that does not exist",
       [&](StandInWritingTest& t, IDispatch* s) {
         // Only the last part of a path may be new: Serialize does not create the folder.
         return Get(s, L"Serialize", {t.folder_.PathOf(L"no folder\\x.store").c_str()});
       },
       kSerializeFailed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new store object for each row, read from the same unchanged file.
    ComPtr<IDispatch> store = MasterStore();
    const Outcome outcome = row.act(*this, store.Get());
    EXPECT_EQ(outcome.hr, row.hr);
    EXPECT_FALSE(outcome.description.empty());
    // Undoes the row that moved the master location. Without it MasterStore would fail in every
    // row after that one.
    locations_.SetMaster(master_);
    // Nothing was written and the store holds what it held.
    EXPECT_EQ(ReadFile(master_), kMaster);
    // The counts are taken from the store object the row worked on, so a call that fails after
    // changing a collection is caught as well. Both are 2, as in kMaster.
    EXPECT_EQ(V_I4(Get(Collection(store.Get(), L"SoftwareModules").Get(), L"Count").result.Get()), 2);
    EXPECT_EQ(V_I4(Get(Collection(store.Get(), L"PublishedAPIs").Get(), L"Count").result.Get()), 2);
  }
}

// The collections enumerate (For Each) their items as they are now.
TEST_F(StandInWritingTest, CollectionsEnumerateTheirItems) {
  ComPtr<IDispatch> store = MasterStore();
  // _NewEnum is the member that For Each asks for by name. Its result is an IUnknown, from which
  // the enumerator interface has to be queried.
  const Outcome enumerator = Get(Collection(store.Get(), L"SoftwareModules").Get(), L"_NewEnum");
  ASSERT_EQ(enumerator.hr, S_OK);
  ComPtr<IEnumVARIANT> items;
  ASSERT_EQ(V_UNKNOWN(enumerator.result.Get())->QueryInterface(IID_IEnumVARIANT, items.OutVoid()), S_OK);
  std::vector<std::wstring> names;
  ComVariant item;
  while (items->Next(1, item.Out(), nullptr) == S_OK) names.push_back(Get(V_DISPATCH(item.Get()), L"Name").Text());
  // The order is that of the sections in kMaster. The parentheses keep the commas of the list from
  // splitting the macro's arguments.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"OtherScope", L"QORBRTDSimulator"}));
}

}  // namespace
