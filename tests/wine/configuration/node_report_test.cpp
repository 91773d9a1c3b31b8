// The reporting helpers every node offers, here through the driver node: the value texts
// of invalid values and the pending error information of an I/O failure.
#include <string>

#include "config_fixture.h"
#include "framework/message_ids.h"

namespace {

using NodeReportTest = ConfigTest;

// Each argument's static type picks the overload, and so the way the value is printed. 0.1f is
// widened to double, about 0.10000000149011612, and 15 significant digits of that give
// 0.100000001490116, while the double 0.1 prints as 0.1. The wide degree sign U+00B0 arrives as
// the single byte B0.
TEST_F(NodeReportTest, InvalidValuesArePrintedByTheirType) {
  CNode& node = driver_;
  const struct {
    // Lambdas without captures convert to this plain function pointer type, which lets calls to
    // different overloads share one table.
    HRESULT (*report)(CNode&);
    const char* value;
  } cases[] = {
      {[](CNode& n) { return n.ReportInvalidValue("M", "P", 0.1); }, "0.1"},
      {[](CNode& n) { return n.ReportInvalidValue("M", "P", 1e-20); }, "1e-20"},
      {[](CNode& n) { return n.ReportInvalidValue("M", "P", 0.1f); }, "0.100000001490116"},
      {[](CNode& n) { return n.ReportInvalidValue("M", "P", std::int16_t{-5}); }, "-5"},
      {[](CNode& n) { return n.ReportInvalidValue("M", "P", std::uint8_t{200}); }, "200"},
      {[](CNode& n) { return n.ReportInvalidValue("M", "P", std::int32_t{-2147483647 - 1}); }, "-2147483648"},
      {[](CNode& n) { return n.ReportInvalidValue("M", "P", "CH9"); }, "CH9"},
      {[](CNode& n) { return n.ReportInvalidValue("M", "P", L"25\u00B0C"); }, "25\xB0" "C"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.report(node), (HRESULT)0x80047010);
    EXPECT_EQ(TakeDescription(),
              std::string("QORBRTDSimulator: Invalid value '") + c.value + "' for method 'M', parameter 'P'.");
  }
}

// Inserts fill the message in order, the method name first and then the parameter. Extra text
// follows the finished message after a line break.
TEST_F(NodeReportTest, ReportErrorPassesTheIdInsertsAndExtraText) {
  CNode& node = driver_;
  EXPECT_EQ(node.ReportError(kMsgNullPointer, {"get_Cache", "val"}), (HRESULT)0x80047058);
  EXPECT_EQ(TakeDescription(), "QORBRTDSimulator: Null pointer passed for method 'get_Cache', parameter 'val'.");
  EXPECT_EQ(node.ReportErrorWithText(kMsgDriverMessage, "IO not available.", {"x"}), (HRESULT)0x80044001);
  EXPECT_EQ(TakeDescription(), "QORBRTDSimulator: x\r\nIO not available.");
}

// Sets the calling thread's error object, so the report must follow on the same thread.
// SetErrorInfo takes a reference of its own, which keeps the object alive when both pointers here
// go out of scope.
void LeavePendingError(const wchar_t* description) {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_TRUE(SUCCEEDED(CreateErrorInfo(create.Out())));
  create->SetDescription(const_cast<wchar_t*>(description));
  ComPtr<IErrorInfo> info;
  ASSERT_TRUE(SUCCEEDED(create.As(&info)));
  SetErrorInfo(0, info.Get());
}

TEST_F(NodeReportTest, PendingErrorInformationBecomesTheExtraTextOfAnIoReport) {
  CNode& node = driver_;
  LeavePendingError(L"Connection reset by peer");
  EXPECT_EQ(node.ReportErrorInfoAsIOError(), (HRESULT)0x80044214);
  EXPECT_EQ(TakeDescription(), "QORBRTDSimulator: I/O error: .\r\nConnection reset by peer");
  LeavePendingError(L"No reply in 2000 ms");
  EXPECT_EQ(node.ReportErrorInfoAsIOTimeout(), (HRESULT)0x80044215);
  EXPECT_EQ(TakeDescription(), "QORBRTDSimulator: I/O timeout error: .\r\nNo reply in 2000 ms");
  // No error is left before this call. The timeout report has used up its own, so the text must
  // end at the message, with neither a line break nor the old "No reply in 2000 ms".
  EXPECT_EQ(node.ReportErrorInfoAsIOError(), (HRESULT)0x80044214);
  EXPECT_EQ(TakeDescription(), "QORBRTDSimulator: I/O error: .");
}

}  // namespace
