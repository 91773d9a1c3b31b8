// What one traced call writes: parameters of every form, results, messages, arrays.
#include <thread>

#include "tests/wine/trace/trace_fixture.h"

using namespace trace_test;

namespace {

// Each test makes traced calls through one writer and then reads the resulting XML file back to
// compare its elements and attributes. SetUp opens the file, and Records closes the writer before
// parsing, so it has to come after the last traced call. TracedCall runs a lambda as the body of
// the method, which lets a test set out parameters or make nested calls between the entry and exit
// parts of the record. Parameters and Child hand out pointers into the parsed elements, so the
// vector from Records must outlive them.
class MethodTraceTest : public ::testing::Test {
 protected:
  void SetUp() override { OpenTrace(writer_, "method"); }

  // The records of the file, after closing it.
  std::vector<mini_xml::Element> Records() {
    // Closing comes first because the parser needs the complete document.
    writer_.Close();
    document_ = ParseTrace(ReadFile(folder_.File(L"method.xml")));
    return document_.root.children;
  }

  // Keeps the order in which the parameters were written, so tests can address them by index. The
  // pointers refer to the children of the method passed in.
  static std::vector<const mini_xml::Element*> Parameters(const mini_xml::Element& method) {
    std::vector<const mini_xml::Element*> found;
    for (const auto& child : method.children) {
      if (child.name == "Parameter") found.push_back(&child);
    }
    return found;
  }
  // Gives the first child of that name, or null when there is none; callers assert on null before
  // they use it.
  static const mini_xml::Element* Child(const mini_xml::Element& e, const char* name) {
    for (const auto& child : e.children) {
      if (child.name == name) return &child;
    }
    return nullptr;
  }

  // Members are destroyed in reverse order, so the writer goes before the folder that its file
  // lies in.
  ScratchFolder folder_;
  CTraceWriter writer_;
  mini_xml::Document document_;
};

// Stores all 64 bits in the variant's union, whatever the type; the type then decides how many are
// read and whether they have a sign. The low bits 0xFFFF read as -1 for VT_I2 but as 65535 for
// VT_UI2.
VARIANT Of(VARTYPE type, LONGLONG bits) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = type;
  V_I8(&v) = bits;
  return v;
}

// Makes a one-dimensional array with the values 0.5, 1.5, 2.5 and so on. The first value lies at
// lowerBound: Doubles(3, 1) uses the indexes 1 to 3. The caller owns the array and has to destroy
// it.
SAFEARRAY* Doubles(ULONG count, LONG lowerBound = 0) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_R8, lowerBound, count);
  for (LONG i = 0; i < static_cast<LONG>(count); ++i) {
    double value = 0.5 + i;
    LONG index = lowerBound + i;
    SafeArrayPutElement(a, &index, &value);
  }
  return a;
}

}  // namespace

TEST_F(MethodTraceTest, ValuesOfEveryTypeBySignedness) {
  // Equal bits appear under signed and unsigned types to show that the type decides: eight bytes
  // of ones are 18446744073709551615 as VT_UI8. VT_BOOL with 1 shows that any value but zero is
  // written as true, not only VARIANT_TRUE, which is -1. VT_DATE stands for a type that the trace
  // does not render.
  const struct {
    VARIANT value;
    const char* text;
    const char* type;
  } cases[] = {
      {Of(VT_EMPTY, 0), "(empty)", "(unknown)"},
      {Of(VT_NULL, 0), "(null)", "(unknown)"},
      {Of(VT_I2, 0xFFFF), "-1", "Int16"},
      {Of(VT_I4, 0xFFFFFFFF), "-1", "Int32"},
      {Of(VT_INT, 0x7FFFFFFF), "2147483647", "Int32"},
      {Of(VT_UI4, 0xFFFFFFFF), "4294967295", "UInt32"},
      {Of(VT_I1, 0xFF), "-1", "Char"},
      {Of(VT_UI1, 0xFF), "255", "Byte"},
      {Of(VT_UI2, 0xFFFF), "65535", "UInt16"},
      {Of(VT_I8, -5), "-5", "Int64"},
      {Of(VT_UI8, -1), "18446744073709551615", "UInt64"},
      {Of(VT_BOOL, 0x0001), "true", "Boolean"},
      {Of(VT_BOOL, 0), "false", "Boolean"},
      {Of(VT_DATE, 0), "(unknown)", "(unknown)"},
  };
  std::vector<CTraceParameter*> parameters;
  for (const auto& c : cases) parameters.push_back(new AnyParameter("p", c.value));
  // The reals are set through their own union members, because Of takes an integer and would store
  // its bits and not a real number. They become parameters 14 and 15, after the 14 cases of the
  // table.
  VARIANT r4 = Of(VT_R4, 0);
  V_R4(&r4) = 0.1f;
  VARIANT r8 = Of(VT_R8, 0);
  V_R8(&r8) = 1e-20;
  parameters.push_back(new AnyParameter("p", r4));
  parameters.push_back(new AnyParameter("p", r8));
  {
    // hr is declared before trace and so outlives it, which matters because trace keeps its
    // address. The block ends the trace object before Records reads the file.
    HRESULT hr = S_OK;
    // The list form the COM bodies use, built here from a vector.
    CMethodTrace trace(&writer_, "I", "m", &hr,
                       {parameters[0], parameters[1], parameters[2], parameters[3], parameters[4], parameters[5],
                        parameters[6], parameters[7], parameters[8], parameters[9], parameters[10],
                        parameters[11], parameters[12], parameters[13], parameters[14], parameters[15], nullptr});
  }
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  const auto written = Parameters(records[0]);
  ASSERT_EQ(written.size(), 16u);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Attr(*written[i], "Value"), cases[i].text) << i;
    EXPECT_EQ(Attr(*written[i], "DataType"), cases[i].type) << i;
    EXPECT_EQ(Attr(*written[i], "Direction"), "In");
  }
  // 0.1f is not exactly 0.1: widened to double and written with 15 significant digits, it gives
  // this text.
  EXPECT_EQ(Attr(*written[14], "Value"), "0.100000001490116");
  EXPECT_EQ(Attr(*written[14], "DataType"), "Single");
  EXPECT_EQ(Attr(*written[15], "Value"), "1e-20");
}

TEST_F(MethodTraceTest, ParameterFormsInEntryAndExitParts) {
  // The body below changes these variables, and the record must show the new values. That proves
  // that parameters passed by address are read after the call, while those passed by value are
  // written as In.
  VARIANT_BOOL flag = VARIANT_FALSE;
  LONG count = 0;
  double level = 0;
  BSTR text = nullptr;
  // Stays null during the call; the trace still writes the fixed text "(interface)" and does not
  // look into the object.
  IUnknown* object = nullptr;
  // Quotes, angle brackets, an ampersand and a tab all need escaping in an XML attribute, and
  // parsing must give them back unchanged. The accented letter is one UTF-16 unit here and becomes
  // the two bytes C3 A9 in UTF-8.
  BSTR in = SysAllocString(L"say \"<hi>\" & 'bye'\tcaf\u00e9");
  TracedCall(&writer_, "IQORBRTDSimulatorChannel", "Mixed",
             {new CTraceParameter("InFlag", VARIANT_TRUE), new CTraceParameter("InLong", 42L),
              new CTraceParameter("InDouble", 2.5), new CTraceParameter("InText", in),
              new CTraceParameter("Flag", &flag), new CTraceParameter("Count", &count),
              new CTraceParameter("Level", &level), new CTraceParameter("Text", &text),
              new CTraceParameter("Object", &object), nullptr},
             [&] {
               flag = VARIANT_TRUE;
               count = -7;
               level = 1.25;
               text = SysAllocString(L"out");
               return S_OK;
             });
  SysFreeString(in);
  SysFreeString(text);
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  const auto p = Parameters(records[0]);
  ASSERT_EQ(p.size(), 9u);
  const struct {
    const char *name, *direction, *value, *type;
  } expected[] = {
      {"InFlag", "In", "true", "Boolean"},     {"InLong", "In", "42", "Int32"},
      {"InDouble", "In", "2.5", "Double"},     {"InText", "In", "say \"<hi>\" & 'bye'\tcaf\xC3\xA9", "String"},
      {"Flag", "Out", "true", "Boolean"},      {"Count", "Out", "-7", "Int32"},
      {"Level", "Out", "1.25", "Double"},      {"Text", "Out", "out", "String"},
      {"Object", "Out", "(interface)", "IUnknown"},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(Attr(*p[i], "Name"), expected[i].name);
    EXPECT_EQ(Attr(*p[i], "Direction"), expected[i].direction) << i;
    EXPECT_EQ(Attr(*p[i], "Value"), expected[i].value) << i;
    EXPECT_EQ(Attr(*p[i], "DataType"), expected[i].type) << i;
  }
}

TEST_F(MethodTraceTest, FailedCallTracesOutParametersAsNotSet) {
  // A caller's uninitialised variables: reading them would crash.
  BSTR message = reinterpret_cast<BSTR>(static_cast<INT_PTR>(0x10));
  // A recognisable value that must not turn up in the record: after a failure even a readable out
  // parameter is written as "(not set)".
  LONG code = 12345;
  TracedCall(&writer_, "IIviDriverUtility", "ErrorQuery",
             {new CTraceParameter("ErrorCode", &code), new CTraceParameter("ErrorMessage", &message), nullptr},
             [] { return E_FAIL; });
  const auto records = Records();
  const auto p = Parameters(records.at(0));
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(Attr(*p[0], "Value"), "(not set)");
  // The type comes from the declared parameter and not from its value, so it is known even when
  // the call failed.
  EXPECT_EQ(Attr(*p[0], "DataType"), "Int32");
  EXPECT_EQ(Attr(*p[1], "Value"), "(not set)");
  EXPECT_EQ(Attr(*p[1], "DataType"), "String");
}

TEST_F(MethodTraceTest, ResultAndMessage) {
  // Covers a failure with and without a description, a success code that is not S_OK and has a
  // description, and plain S_OK. 0x00047066 has its top bit clear and so counts as success, and
  // its text must not appear as a message.
  const struct {
    HRESULT hr;
    const wchar_t* description;  // null: no error information
    const char* value;
    const char* message;
  } cases[] = {
      {static_cast<HRESULT>(0x80047058), L"QORBRTDSimulator: Null pointer \"x\" <&>.", "0x80047058",
       "QORBRTDSimulator: Null pointer \"x\" <&>."},
      {E_POINTER, nullptr, "0x80004003", "(absent)"},
      {static_cast<HRESULT>(0x00047066), L"a warning", "0x00047066", "(absent)"},
      {S_OK, nullptr, "0x00000000", "(absent)"},
  };
  for (const auto& c : cases) {
    // Error information belongs to the thread and would otherwise carry over from the previous
    // case.
    SetErrorInfo(0, nullptr);
    const HRESULT hr = TracedCall(&writer_, "IIviDriver", "Call", {nullptr},
                                  [&] { return c.description ? SetError(c.hr, c.description) : c.hr; });
    EXPECT_EQ(hr, c.hr);
    if (c.description) {
      // The caller still finds the error information.
      IErrorInfo* info = nullptr;
      // GetErrorInfo hands the object over and clears it for the thread. If the trace had taken it
      // for its message without setting it again, this call would find none and return S_FALSE.
      // The object now belongs to the test, which releases it below.
      ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
      BSTR description = nullptr;
      info->GetDescription(&description);
      EXPECT_STREQ(description, c.description);
      SysFreeString(description);
      info->Release();
    }
  }
  const auto records = Records();
  ASSERT_EQ(records.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const mini_xml::Element* result = Child(records[i], "HRESULT");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Attr(*result, "Value"), cases[i].value);
    EXPECT_EQ(Attr(*result, "Message"), cases[i].message);
    const mini_xml::Element* execution = Child(records[i], "Execution");
    ASSERT_NE(execution, nullptr);
    // std::stod throws when the text does not begin with a number, so this also tests that the
    // time is numeric.
    EXPECT_GE(std::stod(Attr(*execution, "ExecutionTime")), 0.0);
  }
}

TEST_F(MethodTraceTest, MoreThanTwentyFiveParametersKeepTheFirstTwentyFive) {
  std::vector<CTraceParameter*> list;
  // The values are 0 to 26, so a parameter's value tells its position. Keeping the first 25 makes
  // 24 the last value written.
  for (LONG i = 0; i < 27; ++i) list.push_back(new CTraceParameter("p", i));
  {
    HRESULT hr = S_OK;
    CMethodTrace trace(&writer_, "I", "Many", &hr,
                       {list[0], list[1], list[2], list[3], list[4], list[5], list[6], list[7], list[8],
                        list[9], list[10], list[11], list[12], list[13], list[14], list[15], list[16],
                        list[17], list[18], list[19], list[20], list[21], list[22], list[23], list[24],
                        list[25], list[26], nullptr});
  }
  const auto records = Records();
  const auto p = Parameters(records.at(0));
  ASSERT_EQ(p.size(), 25u);
  EXPECT_EQ(Attr(*p.back(), "Value"), "24");
}

TEST_F(MethodTraceTest, Arrays) {
  writer_.SetTraceArray(true);
  // The limit is below the 12 elements of the first array. Ten are listed, the last with index 9
  // and value 9.5, while DimSizes still gives the full 12.
  writer_.SetTraceArraySizeMax(10);
  SAFEARRAY* twelve = Doubles(12);
  // The bounds are given as 3 and then 2, but a SAFEARRAY keeps them in reverse order in its
  // descriptor, hence the "2,3" expected below. Arrays of two dimensions are written without their
  // elements.
  SAFEARRAYBOUND bounds[2] = {{3, 0}, {2, 0}};
  SAFEARRAY* square = SafeArrayCreate(VT_R8, 2, bounds);
  SAFEARRAY* fromOne = Doubles(3, 1);
  // Null at entry, so the entry part shows no dimensions. The body then assigns an array of two
  // elements, and the exit part writes the parameter a second time with its new size.
  SAFEARRAY* inOut = nullptr;
  TracedCall(&writer_, "IQORBRTDSimulatorChannelPreset", "Arrays",
             {new CTraceParameter("*PresetPoints", twelve), new CTraceParameter("Square", square),
              new CTraceParameter("FromOne", fromOne), new CTraceParameter("PresetPoints", &inOut), nullptr},
             [&] {
               inOut = Doubles(2);
               return S_OK;
             });
  const auto records = Records();
  const auto p = Parameters(records.at(0));
  ASSERT_EQ(p.size(), 5u);  // four In/InOut at entry, the InOut again at exit
  EXPECT_EQ(Attr(*p[0], "Name"), "*PresetPoints");
  EXPECT_EQ(Attr(*p[0], "NumDims"), "1");
  EXPECT_EQ(Attr(*p[0], "DimSizes"), "12");
  EXPECT_EQ(Attr(*p[0], "DataType"), "Double[]");
  // An ASSERT, because the next checks read the tenth child directly.
  ASSERT_EQ(p[0]->children.size(), 10u);
  EXPECT_EQ(Attr(p[0]->children[9], "Value"), "9.5");
  EXPECT_EQ(Attr(p[0]->children[9], "DataType"), "Double");
  EXPECT_EQ(Attr(*p[1], "NumDims"), "2");
  EXPECT_EQ(Attr(*p[1], "DimSizes"), "2,3");  // in the descriptor's order of bounds
  EXPECT_TRUE(p[1]->children.empty());
  EXPECT_TRUE(p[2]->children.empty());  // index 0 is below its lower bound: the list ends
  EXPECT_EQ(Attr(*p[3], "Direction"), "InOut");
  EXPECT_EQ(Attr(*p[3], "NumDims"), "0");
  EXPECT_EQ(Attr(*p[4], "NumDims"), "1");
  EXPECT_EQ(Attr(*p[4], "DimSizes"), "2");
  EXPECT_EQ(p[4]->children.size(), 2u);
  // The trace does not take over the arrays, so the test destroys all four, including the one made
  // in the body.
  SafeArrayDestroy(twelve);
  SafeArrayDestroy(square);
  SafeArrayDestroy(fromOne);
  SafeArrayDestroy(inOut);
}

TEST_F(MethodTraceTest, ArrayElementsOfOtherTypesAndTraceArrayOff) {
  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 2);
  // Writes straight into the array's memory. The other byte keeps the zero that
  // SafeArrayCreateVector fills new arrays with.
  static_cast<BYTE*>(bytes->pvData)[0] = 255;
  SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 0, 1);
  LONG zero = 0;
  BSTR a = SysAllocString(L"a&b");
  SafeArrayPutElement(texts, &zero, a);
  // SafeArrayPutElement has stored its own copy of the string, so this one can be freed at once.
  SysFreeString(a);
  // Traced before array tracing is switched on: the parameter is written, but without elements.
  // The second call uses the same array and lists both bytes.
  TracedCall(&writer_, "I", "Off", {new CTraceParameter("Bytes", bytes), nullptr}, [] { return S_OK; });
  writer_.SetTraceArray(true);
  TracedCall(&writer_, "I", "On", {new CTraceParameter("Bytes", bytes), new CTraceParameter("Texts", texts), nullptr},
             [] { return S_OK; });
  const auto records = Records();
  EXPECT_TRUE(Parameters(records.at(0))[0]->children.empty());
  const auto p = Parameters(records.at(1));
  ASSERT_EQ(p[0]->children.size(), 2u);
  EXPECT_EQ(Attr(p[0]->children[0], "Value"), "255");
  EXPECT_EQ(Attr(p[0]->children[0], "DataType"), "Byte");
  EXPECT_EQ(Attr(*p[1], "DataType"), "String[]");
  ASSERT_EQ(p[1]->children.size(), 1u);
  EXPECT_EQ(Attr(p[1]->children[0], "Value"), "a&b");
  SafeArrayDestroy(bytes);
  SafeArrayDestroy(texts);
}

TEST_F(MethodTraceTest, PasswordIsOnlyEverAMask) {
  // The parameter is built from its name alone, so no password value is handed to the trace at
  // all. The record still gives it a direction and a type like any other parameter.
  TracedCall(&writer_, "IQORBRTDSimulatorCalibration", "Save",
             {new CTraceParameter("Password"), nullptr}, [] { return S_OK; });
  const auto records = Records();
  const auto p = Parameters(records.at(0));
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(Attr(*p[0], "Name"), "Password");
  EXPECT_EQ(Attr(*p[0], "Direction"), "In");
  EXPECT_EQ(Attr(*p[0], "Value"), CTraceParameter::kPasswordMask);
  EXPECT_EQ(Attr(*p[0], "DataType"), "Int32");
}

TEST_F(MethodTraceTest, UnknownDirectionLeavesItEmptyAndTheRecordGoesOn) {
  class Odd : public CTraceParameter {
   public:
    // Sets the inherited direction to a number without a text. The record must then show an empty
    // direction and go on with the next parameter.
    Odd() : CTraceParameter("odd", 1L) { direction_ = 7; }
  };
  TracedCall(&writer_, "I", "m", {new Odd, new CTraceParameter("next", 2L), nullptr}, [] { return S_OK; });
  const auto records = Records();
  const auto p = Parameters(records.at(0));
  // At least two, not exactly two: this leaves open whether the parameter with the odd direction
  // is written again in the exit part.
  ASSERT_GE(p.size(), 2u);
  EXPECT_EQ(Attr(*p[0], "Direction"), "");
  EXPECT_EQ(Attr(*p[1], "Name"), "next");
}

TEST_F(MethodTraceTest, NestedCallIsWrittenInsideTheOuterOne) {
  TracedCall(&writer_, "IIviDriverUtility", "ResetWithDefaults", {nullptr}, [&] {
    TracedCall(&writer_, "IIviDriverUtility", "Reset", {nullptr}, [] { return S_OK; });
    return TracedCall(&writer_, "IIviDriverOperation", "put_Cache",
                      {new CTraceParameter("val", VARIANT_TRUE), nullptr}, [] { return S_OK; });
  });
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  // The outer call's body runs before its result is known, so both inner methods come first, in
  // the order they were made, and the outer HRESULT and Execution follow.
  ASSERT_EQ(records[0].children.size(), 4u);
  EXPECT_EQ(Attr(records[0].children[0], "Name"), "Reset");
  EXPECT_EQ(Attr(records[0].children[1], "Name"), "put_Cache");
  EXPECT_EQ(records[0].children[2].name, "HRESULT");
  EXPECT_EQ(records[0].children[3].name, "Execution");
}

TEST_F(MethodTraceTest, TwoThreadsTracingAtOnceGiveWholeRecords) {
  constexpr int kCalls = 200;
  auto work = [&](LONG thread) {
    for (int i = 0; i < kCalls; ++i) {
      TracedCall(&writer_, "IThread", "Outer", {new CTraceParameter("thread", thread), nullptr}, [&] {
        // Gives up the rest of the time slice between the outer entry and the inner call, which
        // makes it more likely that the other thread traces in between.
        Sleep(0);
        return TracedCall(&writer_, "IThread", "Inner", {new CTraceParameter("thread", thread), nullptr},
                          [] { return S_OK; });
      });
    }
  };
  std::thread a(work, 1L), b(work, 2L);
  a.join();
  b.join();
  const auto records = Records();
  // Two threads with 200 outer calls each must give 400 top-level records; inner calls that
  // slipped out of their outer record would raise the number.
  ASSERT_EQ(records.size(), 2u * kCalls);
  for (const auto& outer : records) {
    ASSERT_EQ(Attr(outer, "Name"), "Outer");
    // Each thread writes its own number, 1 or 2, into both calls. Equal numbers inside and outside
    // show that the inner record belongs to the outer one, and the Thread attribute has to agree
    // as well.
    const std::string thread = Attr(*Parameters(outer).at(0), "Value");
    const mini_xml::Element* inner = Child(outer, "Method");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(Attr(*inner, "Thread"), Attr(outer, "Thread"));
    EXPECT_EQ(Attr(*Parameters(*inner).at(0), "Value"), thread);
    // The outer Parameter, the inner Method, the HRESULT and the Execution, with nothing from the
    // other thread among them.
    EXPECT_EQ(outer.children.size(), 4u);
  }
}
