// What the C-interface tests share: COM on the test's main thread, the fake driver
// registered for each test, sessions opened on it and read-outs of error records.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

// The COM declarations (through the fake) before the public header, which leaves the
// enumerations they share to them.
#include "tests/wine/capi/fake_driver.h"

#include "capi/QORBRTDSimulator.h"
#include "platform/ivi_c_shared/ivi_c_shared.h"

namespace capi_test {

constexpr ViStatus S(unsigned long bits) { return static_cast<ViStatus>(bits); }

// The session's error record (VI_NULL: the calling thread's record without session).
struct ErrorRecord {
  ViStatus code;
  std::string text;
};
inline ErrorRecord ErrorOf(ViSession vi) {
  ErrorRecord record{0, ""};
  char text[1024] = "";
  QORBRTDSimulator_GetError(vi, &record.code, sizeof text, text);
  record.text = text;
  return record;
}

// A record no call of a test sets, to show that a call left the record alone.
inline void MarkError(ViSession vi) { IviSession_SetError(vi, S(0xBFFA7777), "marker"); }

class FakeDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::World::Get().Reset();
    registration_ = std::make_unique<fake::FakeDriverRegistration>();
    ASSERT_EQ(registration_->Result(), S_OK);
  }
  void TearDown() override {
    for (ViSession vi : sessions_) QORBRTDSimulator_close(vi);
    registration_.reset();
    EXPECT_EQ(fake::World::Get().LiveDrivers(), 0) << "a driver object outlived its session";
    EXPECT_EQ(fake::World::Get().LiveChannels(), 0);
  }

  // A session on a fresh fake driver, closed at the end of the test.
  ViSession Open(const char* options = "") {
    ViSession vi = VI_NULL;
    ViStatus status = QORBRTDSimulator_InitWithOptions(const_cast<char*>("TCPIP0::fake::INSTR"), VI_FALSE,
                                                       VI_FALSE, options, &vi);
    EXPECT_EQ(status, VI_SUCCESS);
    if (vi != VI_NULL) sessions_.push_back(vi);
    fake::World::Get().ClearCalls();
    return vi;
  }
  // Closes a session opened with Open, returning close's status.
  ViStatus Close(ViSession vi) {
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
      if (*it == vi) {
        sessions_.erase(it);
        break;
      }
    }
    return QORBRTDSimulator_close(vi);
  }
  std::vector<std::string> Calls() { return fake::World::Get().Calls(); }
  fake::World& World() { return fake::World::Get(); }

  std::unique_ptr<fake::FakeDriverRegistration> registration_;
  std::vector<ViSession> sessions_;
};

}  // namespace capi_test
