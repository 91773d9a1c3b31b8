// What the entry bodies write into the method trace: only calls that reach their
// adaptor, arrays in their In and InOut forms, the password as a mask, and the methods
// a body runs through the object's own bodies nested inside its record.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_safe_array.h"
#include "tests/emulator/card_emulator.h"
#include "tests/emulator/rtd_card_model.h"
#include "tests/wine/com_bodies/driver_session.h"
#include "tests/xml/mini_xml.h"

namespace com_bodies {
namespace {

// Both card numbers serve the last test, where the emulated card sits in this slot and the
// scripted reply must name the same one.
constexpr int kCardSlot = 3;
constexpr std::int32_t kOpModuleReset = 0x7FFF000F;

// The process identifier keeps simultaneous runs apart and the counter keeps apart the fixtures of
// one process, whose names end in _1.xml, _2.xml and so on. GetTempPathA returns a path that ends
// in a backslash, so the file name follows directly.
std::string TraceFile() {
  static int made = 0;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + "com_bodies_" + std::to_string(GetCurrentProcessId()) + "_" +
         std::to_string(++made) + ".xml";
}

// Binary mode hands the parser the bytes exactly as they were written. A file that cannot be
// opened gives an empty text.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const mini_xml::Element* Child(const mini_xml::Element& parent, const std::string& name,
                               int nth = 0) {
  for (const auto& c : parent.children) {
    // The count drops only when the name matches, because && stops at the first false operand.
    // With children Parameter, HRESULT, Parameter, asking for "Parameter" with nth 1 returns the
    // third child.
    if (c.name == name && nth-- == 0) return &c;
  }
  return nullptr;
}

// The first "Method" child with that name.
const mini_xml::Element* Method(const mini_xml::Element& parent, const std::string& name,
                                int nth = 0) {
  for (const auto& c : parent.children) {
    const std::string* n = c.Attribute("Name");
    if (c.name == "Method" && n && *n == name && nth-- == 0) return &c;
  }
  return nullptr;
}

// Looks at direct children only, in file order, so a nested call shows up in the list of its
// enclosing record and not in the list of the root.
std::vector<std::string> MethodNames(const mini_xml::Element& parent) {
  std::vector<std::string> names;
  for (const auto& c : parent.children) {
    if (c.name == "Method") names.push_back(*c.Attribute("Name"));
  }
  return names;
}

// A missing element and a missing attribute each become a text of their own, so calls can be
// nested as Attr(Child(...)) and a failed comparison says which of the two was absent.
std::string Attr(const mini_xml::Element* e, const char* name) {
  if (e == nullptr) return "(no element)";
  const std::string* v = e->Attribute(name);
  return v ? *v : "(no attribute)";
}

// A session whose trace goes to a file of its own. A test starts it, makes its calls and then
// calls Records once, since that closes the session. Members are destroyed in reverse order, so
// the driver's interfaces in d go before the apartment they were made in.
class TracedSession : public DriverTest {
 protected:
  // Runs while d still exists, so it is the Close in Records, not the release of the driver, that
  // has let the file go by now.
  void TearDown() override { DeleteFileA(path.c_str()); }

  void StartSimulated() {
    d = NewDriver();
    ASSERT_TRUE(d.driver);
    const std::string options =
        "Simulate=true, DriverSetup=slots=(1=rtd), Trace=true, TraceName=" + path;
    // Initialize leaves no record of its own: the lists the tests expect begin with the first call
    // after it.
    ASSERT_EQ(S_OK, Initialize(d.driver.Get(), L"", std::wstring(options.begin(), options.end())));
  }
  // Closes the session (which closes the trace file) and reads the file back.
  const mini_xml::Element& Records() {
    // This Close is normally recorded too, which is why the expected lists end with "Close".
    EXPECT_EQ(S_OK, d.driver->Close());
    text = ReadFile(path);
    std::string error;
    EXPECT_TRUE(mini_xml::Parse(text, &document, &error)) << error;
    EXPECT_EQ("TraceRecords", document.root.name);
    // The reference, and every element pointer taken from it, points into the fixture's document
    // and stays valid until the test ends.
    return document.root;
  }

  ComApartment apartment;
  std::string path = TraceFile();
  DriverInterfaces d;
  std::string text;
  mini_xml::Document document;
};

TEST_F(TracedSession, OnlyCallsThatReachTheirAdaptorAreRecorded) {
  StartSimulated();
  VARIANT_BOOL cache = VARIANT_FALSE;
  // Refused for its null pointer before the adaptor is reached, so the two get_Cache calls leave a
  // single record.
  EXPECT_EQ(static_cast<HRESULT>(0x80047058), d.operation->get_Cache(nullptr));
  EXPECT_EQ(S_OK, d.operation->get_Cache(&cache));
  // This one fails inside its adaptor, so it is recorded, along with its HRESULT and message.
  EXPECT_EQ(static_cast<HRESULT>(0x80047011), d.utility->LockObject());
  const mini_xml::Element& root = Records();
  EXPECT_EQ((std::vector<std::string>{"get_Cache", "LockObject", "Close"}), MethodNames(root));
  const mini_xml::Element* get = Child(root, "Method", 0);
  EXPECT_EQ("IIviDriverOperation", Attr(get, "Interface"));
  const mini_xml::Element* val = get ? Child(*get, "Parameter") : nullptr;
  EXPECT_EQ("val", Attr(val, "Name"));
  EXPECT_EQ("Out", Attr(val, "Direction"));
  const mini_xml::Element* lock = Child(root, "Method", 1);
  const mini_xml::Element* result = lock ? Child(*lock, "HRESULT") : nullptr;
  EXPECT_EQ("0x80047011", Attr(result, "Value"));
  EXPECT_NE(std::string::npos, Attr(result, "Message").find("LockObject"));
}

TEST_F(TracedSession, ArraysShowTheirFormsAndPasswordsOnlyAMask) {
  StartSimulated();
  ChannelInterfaces ch = Channel(d.driver.Get(), L"CH2");
  // Two elements, which is the "2" expected below as DimSizes when GetPresetPoints is entered.
  ComSafeArray points = ComSafeArray::CreateVector(VT_R8, 0, 2);
  SAFEARRAY* argument = points.Get();
  EXPECT_EQ(S_OK, ch.preset->PutPresetPoints(&argument));
  // Starts null, so the entry record shows NumDims 0, while the exit record shows the three
  // coefficients the call returned.
  SAFEARRAY* coefficients = nullptr;
  EXPECT_EQ(S_OK, ch.channel->GetCoefficients(&coefficients));
  ComSafeArray kept = ComSafeArray::Adopt(coefficients);
  SAFEARRAY* presetPoints = points.Get();  // read back fails in simulation; the array stays
  EXPECT_EQ(static_cast<HRESULT>(0x80044001), ch.preset->GetPresetPoints(&presetPoints));
  EXPECT_EQ(S_OK, d.calibration->Save(2, 987654));
  ComBstr data = ComBstr::Copy(L"calibration text");
  EXPECT_EQ(S_OK, d.calibration->WriteFile(2, 987654, data.Get()));
  const mini_xml::Element& root = Records();
  // Searches the raw file rather than one attribute, so the password given to Save and WriteFile
  // may not appear anywhere in it. Records has to run first, because it fills text.
  EXPECT_EQ(std::string::npos, text.find("987654"));

  // The channel is fetched through the collection, which the trace records first.
  EXPECT_EQ(
      (std::vector<std::string>{"get_Channels", "get_Item", "PutPresetPoints", "GetCoefficients",
                                "GetPresetPoints", "Save", "WriteFile", "Close"}),
      MethodNames(root));
  const mini_xml::Element* put = Method(root, "PutPresetPoints");
  ASSERT_NE(nullptr, put);
  EXPECT_EQ("IQORBRTDSimulatorChannelPreset", Attr(put, "Interface"));
  EXPECT_EQ("*PresetPoints", Attr(Child(*put, "Parameter", 0), "Name"));
  EXPECT_EQ("In", Attr(Child(*put, "Parameter", 0), "Direction"));
  // An In array is written on entry only, so there is no second Parameter, unlike the InOut arrays
  // below.
  EXPECT_EQ(nullptr, Child(*put, "Parameter", 1));

  const mini_xml::Element* get = Method(root, "GetCoefficients");
  ASSERT_NE(nullptr, get);
  for (int nth : {0, 1}) {  // entry and exit
    EXPECT_EQ("RTD", Attr(Child(*get, "Parameter", nth), "Name"));
    EXPECT_EQ("InOut", Attr(Child(*get, "Parameter", nth), "Direction"));
  }
  EXPECT_EQ("0", Attr(Child(*get, "Parameter", 0), "NumDims"));
  EXPECT_EQ("3", Attr(Child(*get, "Parameter", 1), "DimSizes"));
  const mini_xml::Element* read = Method(root, "GetPresetPoints");
  ASSERT_NE(nullptr, read);
  for (int nth : {0, 1}) {
    EXPECT_EQ("PresetPoints", Attr(Child(*read, "Parameter", nth), "Name"));
    EXPECT_EQ("InOut", Attr(Child(*read, "Parameter", nth), "Direction"));
  }
  EXPECT_EQ("2", Attr(Child(*read, "Parameter", 0), "DimSizes"));

  for (const char* name : {"Save", "WriteFile"}) {
    const mini_xml::Element* method = Method(root, name);
    ASSERT_NE(nullptr, method);
    // Parameter 0 is the first argument, the number 2, so the password is at index 1 in both
    // methods.
    const mini_xml::Element* password = Child(*method, "Parameter", 1);
    EXPECT_EQ("Password", Attr(password, "Name"));
    EXPECT_EQ("In", Attr(password, "Direction"));
  }
}

// A trace stopped by its size records no call that begins after it stopped, yet the Close
// that follows, itself not recorded, still ends the file and lets it go.
TEST_F(TracedSession, AStoppedTraceRecordsNoLaterCallAndStillEndsAtClose) {
  d = NewDriver();
  ASSERT_TRUE(d.driver);
  const std::string options = "Simulate=true, DriverSetup=slots=(1=rtd), Trace=true, TraceSizeMax=0, "
                              "TraceSaveInterval=0, TraceName=" + path;
  ASSERT_EQ(S_OK, Initialize(d.driver.Get(), L"", std::wstring(options.begin(), options.end())));
  VARIANT_BOOL simulate = VARIANT_FALSE;
  EXPECT_EQ(S_OK, d.operation->get_Simulate(&simulate));  // recorded; its save stops the trace
  EXPECT_EQ(S_OK, d.operation->put_Cache(VARIANT_FALSE));
  EXPECT_EQ(S_OK, d.operation->get_Simulate(&simulate));
  const mini_xml::Element& root = Records();
  // A recorded second get_Simulate would repeat the name here, so the single entry shows that it,
  // put_Cache and Close were all left out.
  EXPECT_EQ((std::vector<std::string>{"get_Simulate"}), MethodNames(root));
  // Share mode 0 asks for sole use of the file, which Windows refuses while another handle to it
  // is open.
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(INVALID_HANDLE_VALUE, file) << "the trace file is still open";
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

TEST_F(TracedSession, ResetWithDefaultsNestsTheMethodsItRuns) {
  StartSimulated();
  EXPECT_EQ(S_OK, d.utility->ResetWithDefaults());
  const mini_xml::Element& root = Records();
  const mini_xml::Element* outer = Child(root, "Method", 0);
  ASSERT_EQ("ResetWithDefaults", Attr(outer, "Name"));
  const std::vector<std::string> inner = MethodNames(*outer);
  // front() on an empty vector is undefined, so the test must stop here if nothing was nested.
  ASSERT_FALSE(inner.empty());
  EXPECT_EQ("Reset", inner.front());
  const std::vector<std::string> puts = {
      "put_Cache",      "put_InterchangeCheck", "put_QueryInstrumentStatus",
      "put_RangeCheck", "put_RecordCoercions",  "put_Simulate"};
  std::vector<std::string> expected = {"Reset"};
  // Reset is followed by the six setters twice over, in the same order: 1 + 2 * 6 = 13 nested
  // records.
  for (int round = 0; round < 2; ++round) expected.insert(expected.end(), puts.begin(), puts.end());
  EXPECT_EQ(expected, inner);
  // The nested methods are not repeated at the top level.
  EXPECT_EQ((std::vector<std::string>{"ResetWithDefaults", "Close"}), MethodNames(root));
}

TEST_F(TracedSession, AFailingNestedResetEndsResetWithDefaultsWithItsError) {
  auto mainframe = emu::CardEmulator::OnRandomLoopback();
  mainframe->Insert(kCardSlot, std::make_shared<emu::RtdCardModel>());
  d = NewDriver();
  ASSERT_TRUE(d.driver);
  ASSERT_EQ(S_OK, InitializeOn(d.driver.Get(), mainframe->Address(), kCardSlot,
                               ", Trace=true, TraceName=" + path));
  // The card answers the reset with status 0x800B8007, which the client sees as 0x80044001.
  mainframe->Script(kOpModuleReset, emu::Reply::Status(static_cast<std::int32_t>(0x800B8007)), 1,
                    kCardSlot);
  EXPECT_EQ(static_cast<HRESULT>(0x80044001), d.utility->ResetWithDefaults());
  // Must come before Records, because a succeeding call such as its Close leaves no earlier error
  // information behind.
  const ErrorSeen error = TakeError();
  // The error names the interface the client called, and its description must start with the
  // driver's name, as position 0 requires.
  EXPECT_TRUE(IsEqualIID(__uuidof(IIviDriverUtility), error.iid));
  EXPECT_EQ(0u, error.description.find(L"QORBRTDSimulator: "));
  const mini_xml::Element& root = Records();
  const mini_xml::Element* outer = Child(root, "Method", 0);
  ASSERT_EQ("ResetWithDefaults", Attr(outer, "Name"));
  // Reset is the only nested record: its failure ends the method before any setter runs, and both
  // records carry the same code.
  EXPECT_EQ((std::vector<std::string>{"Reset"}), MethodNames(*outer));
  EXPECT_EQ("0x80044001", Attr(Child(*Child(*outer, "Method"), "HRESULT"), "Value"));
  EXPECT_EQ("0x80044001", Attr(Child(*outer, "HRESULT"), "Value"));
}

}  // namespace
}  // namespace com_bodies
