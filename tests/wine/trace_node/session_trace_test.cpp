// A whole traced session read back with an XML parser and compared element by element.
#include <gtest/gtest.h>

#include <regex>

#include "framework/method_trace.h"
#include "framework/trace_parameter.h"
#include "framework/trace_writer.h"
#include "tests/wine/trace/trace_fixture.h"
#include "tests/wine/trace_node/test_driver.h"

using namespace trace_test;

namespace {

// Runs a driver through a traced session, reads session.xml back and compares it with a
// hand-written list. Method wraps a call in a CMethodTrace, Flatten turns the parsed tree into
// Line records, and the test walks the actual and expected lists side by side. Values that change
// from run to run, such as times and thread numbers, are written as markers that Matches checks by
// form. The driver has to be closed before the file is read, since the Close call is itself among
// the expected elements.
struct Line {
  int depth;
  std::string element;
  std::vector<std::pair<std::string, std::string>> attributes;  // "*time" etc.: checked by form
};

// Adds the parent before its children, in document order. Sequence and depth together fix the
// shape of the tree, so comparing flat lists also checks the nesting.
void Flatten(const mini_xml::Element& e, int depth, std::vector<Line>* out) {
  out->push_back(Line{depth, e.name, e.attributes});
  for (const auto& child : e.children) Flatten(child, depth + 1, out);
}

// The markers are recognised in the first argument only, so the expected text must come first.
// regex_match needs the whole string to fit: "9:5:3:7" passes as a time and "1.234567e-05" as
// seconds, but a three-digit exponent fails.
bool Matches(const std::string& expected, const std::string& actual) {
  static const std::regex time(R"(\d{1,2}:\d{1,2}:\d{1,2}:\d{1,3})");
  static const std::regex number(R"(\d+)");
  static const std::regex seconds(R"(\d\.\d{6}e[-+]\d\d)");
  if (expected == "*time") return std::regex_match(actual, time);
  if (expected == "*number") return std::regex_match(actual, number);
  if (expected == "*seconds") return std::regex_match(actual, seconds);
  return expected == actual;
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The order matters, because the test compares attributes by position and not by name.
Attributes MethodAttributes(const char* name, const char* iface) {
  return {{"Name", name}, {"Interface", iface}, {"StartTime", "*time"}, {"Thread", "*number"},
          {"Timestamp", "*number"}};
}
// A successful call has no Message attribute, so an unexpected one would fail the attribute count.
Attributes Ok() { return {{"Value", "0x00000000"}}; }
Attributes Execution() { return {{"ExecutionTime", "*seconds"}}; }

// hr is declared before the trace, so it outlives it, and the trace gets its address so that it
// can see what body stores there. Parameter lists end with nullptr, which stands alone for a call
// without parameters. The parameters are created with new by the callers and are not deleted here.
template <class Body>
HRESULT Method(TraceTestDriver& driver, const char* iface, const char* name,
               std::initializer_list<CTraceParameter*> parameters, Body body) {
  HRESULT hr = S_OK;
  CMethodTrace trace(driver.GetTraceWriter(), iface, name, &hr, parameters);
  hr = body();
  return hr;
}

}  // namespace

TEST(SessionTrace, WholeSessionReadsBackElementByElement) {
  ScratchFolder folder;
  TraceTestDriver driver;
  // Tracing is set up before Initialize, and the trace name becomes the file name session.xml that
  // is read below.
  driver.GetTraceWriter()->SetTrace(true);
  driver.GetTraceWriter()->SetTraceName("session");
  driver.GetTraceWriter()->SetTraceArray(true);
  BSTR resource = SysAllocString(L"TCPIP0::localhost::INSTR");
  BSTR options = SysAllocString(L"Simulate=true");
  // Initialize goes through the same helper, yet the expected list has no element for it: the
  // first child of the root is put_Output.
  ASSERT_EQ(Method(driver, "IIviDriver", "Initialize",
                   {new CTraceParameter("ResourceName", resource), new CTraceParameter("OptionString", options),
                    nullptr},
                   [&] { return driver.Initialize(resource, VARIANT_FALSE, VARIANT_FALSE, options); }),
            S_OK);
  // Freed only now because the trace parameters and Initialize were both given these strings.
  SysFreeString(resource);
  SysFreeString(options);

  Method(driver, "IQORBRTDSimulatorChannel", "put_Output", {new CTraceParameter("val", 100.5), nullptr},
         [] { return S_OK; });
  LONG count = 0;
  // The address of count is passed while it is still 0, and the expected value is 8, so an output
  // has to be read after the body has run.
  Method(driver, "IQORBRTDSimulatorChannels", "get_Count", {new CTraceParameter("val", &count), nullptr}, [&] {
    count = 8;
    return S_OK;
  });
  // Stays null because the call fails, which is expected as "(not set)". The message contains &
  // and < so that the comparison also proves that they survive being written to XML and parsed
  // back.
  BSTR name = nullptr;
  Method(driver, "IQORBRTDSimulatorChannels", "get_Name",
         {new CTraceParameter("Index", 9L), new CTraceParameter("val", &name), nullptr},
         [] { return SetError(static_cast<HRESULT>(0x80047010), L"Invalid value '9' & <more>"); });
  // A new array holds zeros, hence the "0" elements. As an InOut parameter it is expected twice,
  // each time with both elements, ahead of the HRESULT.
  SAFEARRAY* points = SafeArrayCreateVector(VT_R8, 0, 2);
  Method(driver, "IQORBRTDSimulatorChannelPreset", "GetPresetPoints",
         {new CTraceParameter("PresetPoints", &points), nullptr}, [] { return S_OK; });
  SafeArrayDestroy(points);
  // The inner call runs while the outer trace is still alive, so Reset is expected at depth 2,
  // before the outer HRESULT and Execution.
  Method(driver, "IIviDriverUtility", "ResetWithDefaults", {nullptr}, [&] {
    return Method(driver, "IIviDriverUtility", "Reset", {nullptr}, [] { return S_OK; });
  });
  // The parameter is given a name and no value, and the trace is expected to show asterisks in its
  // place.
  Method(driver, "IQORBRTDSimulatorCalibration", "Save", {new CTraceParameter("Password"), nullptr},
         [] { return S_OK; });
  ASSERT_EQ(Method(driver, "IIviDriver", "Close", {nullptr}, [&] { return driver.Close(); }), S_OK);

  const std::string file = ReadFile(folder.File(L"session.xml"));
  const mini_xml::Document d = ParseTrace(file);
  std::vector<Line> actual;
  Flatten(d.root, 0, &actual);
  const std::vector<Line> expected = {
      {0, "TraceRecords", {}},
      {1, "Method", MethodAttributes("put_Output", "IQORBRTDSimulatorChannel")},
      {2, "Parameter", {{"Name", "val"}, {"Direction", "In"}, {"Value", "100.5"}, {"DataType", "Double"}}},
      {2, "HRESULT", Ok()},
      {2, "Execution", Execution()},
      {1, "Method", MethodAttributes("get_Count", "IQORBRTDSimulatorChannels")},
      {2, "Parameter", {{"Name", "val"}, {"Direction", "Out"}, {"Value", "8"}, {"DataType", "Int32"}}},
      {2, "HRESULT", Ok()},
      {2, "Execution", Execution()},
      {1, "Method", MethodAttributes("get_Name", "IQORBRTDSimulatorChannels")},
      {2, "Parameter", {{"Name", "Index"}, {"Direction", "In"}, {"Value", "9"}, {"DataType", "Int32"}}},
      {2, "Parameter", {{"Name", "val"}, {"Direction", "Out"}, {"Value", "(not set)"}, {"DataType", "String"}}},
      {2, "HRESULT", {{"Value", "0x80047010"}, {"Message", "Invalid value '9' & <more>"}}},
      {2, "Execution", Execution()},
      {1, "Method", MethodAttributes("GetPresetPoints", "IQORBRTDSimulatorChannelPreset")},
      {2, "Parameter", {{"Name", "PresetPoints"}, {"Direction", "InOut"}, {"NumDims", "1"}, {"DimSizes", "2"},
                        {"DataType", "Double[]"}}},
      {3, "Element", {{"Value", "0"}, {"DataType", "Double"}}},
      {3, "Element", {{"Value", "0"}, {"DataType", "Double"}}},
      {2, "Parameter", {{"Name", "PresetPoints"}, {"Direction", "InOut"}, {"NumDims", "1"}, {"DimSizes", "2"},
                        {"DataType", "Double[]"}}},
      {3, "Element", {{"Value", "0"}, {"DataType", "Double"}}},
      {3, "Element", {{"Value", "0"}, {"DataType", "Double"}}},
      {2, "HRESULT", Ok()},
      {2, "Execution", Execution()},
      {1, "Method", MethodAttributes("ResetWithDefaults", "IIviDriverUtility")},
      {2, "Method", MethodAttributes("Reset", "IIviDriverUtility")},
      {3, "HRESULT", Ok()},
      {3, "Execution", Execution()},
      {2, "HRESULT", Ok()},
      {2, "Execution", Execution()},
      {1, "Method", MethodAttributes("Save", "IQORBRTDSimulatorCalibration")},
      {2, "Parameter", {{"Name", "Password"}, {"Direction", "In"}, {"Value", "********"}, {"DataType", "Int32"}}},
      {2, "HRESULT", Ok()},
      {2, "Execution", Execution()},
      {1, "Method", MethodAttributes("Close", "IIviDriver")},
      {2, "HRESULT", Ok()},
      {2, "Execution", Execution()},
  };
  // Stops the test on a mismatch, because the loop indexes both lists by the expected size. The
  // whole file is printed to show what is extra or absent.
  ASSERT_EQ(actual.size(), expected.size()) << file;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].depth, expected[i].depth) << "element " << i;
    EXPECT_EQ(actual[i].element, expected[i].element) << "element " << i;
    // Also an ASSERT, since the inner loop indexes both attribute lists. The plain EXPECT checks
    // let the remaining elements be compared after a difference.
    ASSERT_EQ(actual[i].attributes.size(), expected[i].attributes.size()) << "element " << i << "\n" << file;
    for (std::size_t a = 0; a < expected[i].attributes.size(); ++a) {
      EXPECT_EQ(actual[i].attributes[a].first, expected[i].attributes[a].first) << "element " << i;
      EXPECT_TRUE(Matches(expected[i].attributes[a].second, actual[i].attributes[a].second))
          << "element " << i << " " << actual[i].attributes[a].first << "=" << actual[i].attributes[a].second;
    }
  }
}
