// From the driver's HRESULTs and error information to C statuses and session texts,
// and the status texts of QORBRTDSimulator_error_message.
#include "tests/wine/capi/capi_fixture.h"

#include <oleauto.h>

#include <cstring>

namespace capi_test {
namespace {

// One row of the mapping table. The HRESULT is held unsigned because a literal such as 0x80020009
// does not fit a signed long, and braces reject a narrowing constant; it is cast when the failure
// is scripted.
struct MappingCase {
  unsigned long hresult;
  const wchar_t* description;  // null: the driver sets no error information
  ViStatus status;
  const char* text;  // the session's text afterwards; "marker" when left alone
};

class StatusMapping : public FakeDriverTest, public ::testing::WithParamInterface<MappingCase> {};

// The session is given a known text before the call, so a row expecting "marker" shows that Abort
// left the earlier text alone, and a row with a description shows that it was replaced.
TEST_P(StatusMapping, MapsTheResultAndRecordsTheDescription) {
  const MappingCase& c = GetParam();
  ViSession vi = Open();
  MarkError(vi);
  if (c.description != nullptr) {
    World().Fail("Root.Abort", static_cast<HRESULT>(c.hresult), c.description);
  } else {
    // The last argument has to be passed: it defaults to true, and an empty description would then
    // still be set as error information.
    World().Fail("Root.Abort", static_cast<HRESULT>(c.hresult), L"", false);
  }
  EXPECT_EQ(QORBRTDSimulator_Abort(vi), c.status);
  EXPECT_EQ(ErrorOf(vi).text, c.text);
}

// In the listed rows the upper half 0x8004 becomes 0xBFFA and the success form 0x0004 becomes
// 0x3FFA. A lower half from 0x7000 up loses 0x7000, so 0x80047065 gives 0xBFFA0065, while 0x4215
// is kept as it is. Results outside the list, S_FALSE included, all give VI_ERROR.
INSTANTIATE_TEST_SUITE_P(
    Results, StatusMapping,
    ::testing::Values(
        MappingCase{0x00000001, nullptr, VI_ERROR, "marker"},  // S_FALSE
        MappingCase{0x80020009, L"fake: message could not be formatted", VI_ERROR,
                    "fake: message could not be formatted"},
        MappingCase{0x80004005, L"fake: unlisted failure", VI_ERROR, "fake: unlisted failure"},
        // A listed error without error information keeps the earlier text.
        MappingCase{0x80047000, nullptr, S(0xBFFA0000), "marker"},
        MappingCase{0x80047065, L"fake: unknown name", S(0xBFFA0065), "fake: unknown name"},
        MappingCase{0x00047065, L"fake: id query unsupported", S(0x3FFA0065), "fake: id query unsupported"},
        MappingCase{0x80044215, L"fake: time-out", S(0xBFFA4215), "fake: time-out"},
        MappingCase{0x00047069, L"fake: no firmware revision", S(0x3FFA0069), "fake: no firmware revision"}));

// COM keeps one error object per thread, so text left by other code is still there when a driver
// call fails without setting its own. The status must be mapped as usual and the session's text
// must stay "marker".
TEST_F(FakeDriverTest, StaleErrorInformationOfTheThreadIsNeverReported) {
  ViSession vi = Open();
  MarkError(vi);
  ICreateErrorInfo* create = nullptr;
  ASSERT_EQ(CreateErrorInfo(&create), S_OK);
  create->SetDescription(const_cast<wchar_t*>(L"stale text of an unrelated call"));
  IErrorInfo* info = nullptr;
  create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
  // Set only after Open and MarkError, so that no call of theirs can consume or replace it. The
  // thread holds its own reference, which is why both local ones can be released.
  SetErrorInfo(0, info);
  info->Release();
  create->Release();
  World().Fail("Root.Abort", S(0x80047001), L"", false);
  EXPECT_EQ(QORBRTDSimulator_Abort(vi), S(0xBFFA0001));
  EXPECT_EQ(ErrorOf(vi).text, "marker");
}

TEST_F(FakeDriverTest, ErrorTextIsTheDriversDescriptionInTheSession) {
  ViSession vi = Open();
  World().Fail("Root.Abort", S(0x8004701D), L"QORBRTDSimulator: A connection to the instrument has not been established.");
  EXPECT_EQ(QORBRTDSimulator_Abort(vi), S(0xBFFA001D));
  ErrorRecord error = ErrorOf(vi);
  EXPECT_EQ(error.code, S(0xBFFA001D));
  EXPECT_EQ(error.text, "QORBRTDSimulator: A connection to the instrument has not been established.");
  EXPECT_EQ(QORBRTDSimulator_ClearError(vi), VI_SUCCESS);
  error = ErrorOf(vi);
  EXPECT_EQ(error.code, VI_SUCCESS);
  EXPECT_EQ(error.text, "");
}

// Each status is asked for with no session and with a handle this test never opened; the answer
// must not differ. Codes without a text still succeed and give an empty string.
TEST(ErrorMessage, TextsOfTheTableWithPlaceholdersAsTheyStand) {
  struct Case {
    ViStatus status;
    const char* text;
  } cases[] = {
      {S(0xBFFA0058), "Null pointer passed for method %1, parameter %2."},
      {S(0xBFFA0065), "Unknown name in selector."},
      {S(0x3FFA0065), "ID Query is not supported by this instrument."},
      {S(0xBFFA0064), "The range %1 is not valid for the repeated capability %2."},
      {S(0xBFFA000C), "Attribute ID not recognized."},
      {S(0xBFFA1190), "Invalid session handle."},
      {VI_SUCCESS, "Success."},
      {S(0xBFFA9999), ""},
      {VI_ERROR, ""},
  };
  for (const Case& c : cases) {
    for (ViSession vi : {ViSession(VI_NULL), ViSession(0x12345)}) {
      char buffer[256];
      // Filled so that the empty texts prove a terminator was written; an untouched buffer would
      // not compare equal to "".
      std::memset(buffer, '#', sizeof buffer);
      EXPECT_EQ(QORBRTDSimulator_error_message(vi, c.status, buffer), VI_SUCCESS);
      EXPECT_STREQ(buffer, c.text) << std::hex << c.status;
    }
  }
}

// The size comes back as a positive status and counts the terminator: 25 characters give 26.
TEST(ErrorMessage, NullBufferGivesTheNeededSize) {
  EXPECT_EQ(QORBRTDSimulator_error_message(VI_NULL, S(0xBFFA0065), nullptr),
            static_cast<ViStatus>(std::strlen("Unknown name in selector.") + 1));
}

// "abcdef" needs 7 bytes with its terminator. A buffer too small gets what fits, here three
// characters and the terminator, and the call returns 7 instead of a success. The short reads
// leave the error in place for the last call to find.
TEST(GetError, BufferSizeRulesOfTheSharedComponent) {
  IviSession_SetError(VI_NULL, S(0xBFFA0001), "abcdef");
  ViStatus code = 0;
  EXPECT_EQ(QORBRTDSimulator_GetError(VI_NULL, &code, 0, nullptr), 7);
  EXPECT_EQ(code, S(0xBFFA0001));
  char small[4];
  EXPECT_EQ(QORBRTDSimulator_GetError(VI_NULL, &code, sizeof small, small), 7);
  EXPECT_STREQ(small, "abc");
  char whole[16];
  EXPECT_EQ(QORBRTDSimulator_GetError(VI_NULL, &code, sizeof whole, whole), VI_SUCCESS);
  EXPECT_STREQ(whole, "abcdef");
}

}  // namespace
}  // namespace capi_test
