// The fixture every framework test uses: fresh logs, and proof at the end of each test
// that no driver or channel object is left alive.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "peer_doubles.h"
#include "platform/com_support/com_bstr.h"
#include "test_driver.h"

class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Io().Reset();
    Trace().Reset();
    ChannelCalls().clear();
    FailChannelCreationAt(-1);
  }
  void TearDown() override {
    EXPECT_EQ(Live().drivers.load(), 0) << "a driver object was left alive";
    EXPECT_EQ(Live().channels.load(), 0) << "a channel object was left alive";
    // One test's leak is reported once, not again by every later test.
    Live().drivers = 0;
    Live().channels = 0;
  }

  static HRESULT Init(TestDriver& driver, const wchar_t* options, bool idQuery = false,
                      bool reset = false) {
    const ComBstr resource = ComBstr::Copy(L"TCPIP::127.0.0.1::7117");
    const ComBstr optionString = ComBstr::Copy(options);
    return driver.Initialize(resource.Get(), idQuery ? VARIANT_TRUE : VARIANT_FALSE,
                             reset ? VARIANT_TRUE : VARIANT_FALSE, optionString.Get());
  }
};

// A BSTR's text, freeing the BSTR.
inline std::string Text(BSTR text) {
  const ComBstr owned = ComBstr::Adopt(text);
  return owned.ToNarrow(CP_THREAD_ACP);
}

// The message id and inserts of a report, for compact expectations.
inline ::testing::AssertionResult Reported(const ReportRecord& record, DWORD id,
                                           const MessageInserts& inserts,
                                           const std::string& extra = "") {
  if (record.id == id && record.inserts == inserts && record.extra == extra) {
    return ::testing::AssertionSuccess();
  }
  std::string shown;
  for (const std::string& insert : record.inserts) shown += "'" + insert + "' ";
  return ::testing::AssertionFailure() << "reported 0x" << std::hex << record.id << " with " << shown
                                       << "extra '" << record.extra << "'";
}
