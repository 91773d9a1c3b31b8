// Error records: per session, per thread for VI_NULL, and the caller-buffer rule of
// IviSession_GetError.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/ivi_c_shared/ivi_c_shared.h"

namespace {

struct Record {
  ViStatus code;
  std::string text;
};

// The starting code 12345 is a marker: if the call failed to write the code, the marker would
// reach the caller's comparison. EXPECT is used because the ASSERT macros cannot appear in a
// function that returns a value.
Record Read(ViSession session) {
  char text[512] = {};
  ViStatus code = 12345;
  EXPECT_EQ(IviSession_GetError(session, sizeof text, &code, text), VI_SUCCESS);
  return {code, text};
}

// Runs on VI_NULL and on a live session alike.
class IviCSharedError : public ::testing::TestWithParam<bool> {
 protected:
  // The VI_NULL record belongs to the thread and outlasts a single test, so it is cleared here to
  // give both variants the same empty start.
  void SetUp() override {
    if (GetParam()) {
      ASSERT_EQ(IviSession_New(&session), VI_SUCCESS);
    }
    IviSession_ClearError(session);
  }
  // Clearing comes before Dispose, because a disposed handle is refused by ClearError.
  void TearDown() override {
    IviSession_ClearError(session);
    if (session) IviSession_Dispose(session);
  }
  ViSession session = VI_NULL;
};

TEST_P(IviCSharedError, SetReplacesGetKeepsClearEmpties) {
  EXPECT_EQ(Read(session).code, VI_SUCCESS);
  EXPECT_EQ(Read(session).text, "");
  ASSERT_EQ(IviSession_SetError(session, static_cast<ViStatus>(0xBFFA0010), "first"), VI_SUCCESS);
  ASSERT_EQ(IviSession_SetError(session, static_cast<ViStatus>(0x3FFA0065), "second"), VI_SUCCESS);
  for (int i = 0; i < 2; ++i) {  // reading does not clear
    Record r = Read(session);
    EXPECT_EQ(r.code, static_cast<ViStatus>(0x3FFA0065));
    EXPECT_EQ(r.text, "second");
  }
  // A null text is accepted and reads back as empty. The code is still replaced, so nothing of
  // "second" survives.
  ASSERT_EQ(IviSession_SetError(session, _VI_ERROR, nullptr), VI_SUCCESS);
  EXPECT_EQ(Read(session).code, _VI_ERROR);
  EXPECT_EQ(Read(session).text, "");
  EXPECT_EQ(IviSession_ClearError(session), VI_SUCCESS);
  EXPECT_EQ(Read(session).code, VI_SUCCESS);
  EXPECT_EQ(Read(session).text, "");
}

// "abc" needs 4 bytes with its NUL. A call that cannot deliver all of it returns that required
// size, 4, and one that can returns 0.
TEST_P(IviCSharedError, GetErrorFollowsTheCallerBufferRule) {
  ASSERT_EQ(IviSession_SetError(session, static_cast<ViStatus>(0xBFFA0058), "abc"), VI_SUCCESS);
  struct Case {
    bool buffer;
    ViInt32 size;
    ViStatus result;
    const char* written;  // null: buffer untouched
  };
  // Size 3 leaves room for "ab" and the NUL, size 1 for the NUL alone, and size 0 writes nothing.
  // Size -1 copies the full text without a limit.
  const Case cases[] = {
      {false, 0, 4, nullptr}, {false, 10, 4, nullptr}, {true, 0, 4, nullptr}, {true, -1, 0, "abc"},
      {true, 4, 0, "abc"},    {true, 9, 0, "abc"},     {true, 3, 4, "ab"},    {true, 1, 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "buffer " << c.buffer << " size " << c.size);
    char text[16];
    // The filler makes stray writes visible: after "abc" with its NUL at index 3, index 4 must
    // still hold '#'.
    memset(text, '#', sizeof text);
    ViStatus code = 0;
    EXPECT_EQ(IviSession_GetError(session, c.size, &code, c.buffer ? text : nullptr), c.result);
    // The code arrives even when the text is cut or only its size is asked for.
    EXPECT_EQ(code, static_cast<ViStatus>(0xBFFA0058));
    if (c.written) {
      EXPECT_STREQ(text, c.written);
      EXPECT_EQ(text[strlen(c.written) + 1], '#');  // nothing beyond the NUL
    } else {
      EXPECT_EQ(text[0], '#');
    }
  }
  // The code pointer is optional.
  EXPECT_EQ(IviSession_GetError(session, 0, nullptr, nullptr), 4);
}

// False runs each test on VI_NULL, true on a new session.
INSTANTIATE_TEST_SUITE_P(NoSessionAndSession, IviCSharedError, ::testing::Bool());

// Codes 7, 8 and 9 mark the three writers. The second thread must start with an empty VI_NULL
// record, yet see the session's 8; its own 9 must not replace the main thread's 7.
TEST(IviCSharedErrorScope, NoSessionRecordIsPerThreadSessionRecordIsShared) {
  ViSession session = VI_NULL;
  ASSERT_EQ(IviSession_New(&session), VI_SUCCESS);
  ASSERT_EQ(IviSession_SetError(VI_NULL, 7, "main thread"), VI_SUCCESS);
  ASSERT_EQ(IviSession_SetError(session, 8, "session"), VI_SUCCESS);
  Record otherBefore{}, otherSession{};
  std::thread other([&] {
    otherBefore = Read(VI_NULL);
    IviSession_SetError(VI_NULL, 9, "other thread");
    otherSession = Read(session);
  });
  // The join also makes the captured records readable here without a lock.
  other.join();  // runs straight through: nothing in it waits
  EXPECT_EQ(otherBefore.code, VI_SUCCESS);
  EXPECT_EQ(otherBefore.text, "");
  EXPECT_EQ(otherSession.code, 8);
  EXPECT_EQ(otherSession.text, "session");
  EXPECT_EQ(Read(VI_NULL).code, 7);
  EXPECT_EQ(Read(VI_NULL).text, "main thread");
  // The main thread's record would otherwise remain for later tests on this thread.
  IviSession_ClearError(VI_NULL);
  IviSession_Dispose(session);
}

TEST(IviCSharedErrorScope, DisposedSessionRecordIsGone) {
  ViSession session = VI_NULL;
  ASSERT_EQ(IviSession_New(&session), VI_SUCCESS);
  ASSERT_EQ(IviSession_SetError(session, 8, "session"), VI_SUCCESS);
  ASSERT_EQ(IviSession_Dispose(session), VI_SUCCESS);
  // Code and text start with recognizable values, to show that a refused call writes to neither.
  ViStatus code = 12345;
  char text[8] = "x";
  EXPECT_EQ(IviSession_GetError(session, sizeof text, &code, text), IVI_C_SHARED_ERROR_INVALID_SESSION);
  EXPECT_EQ(code, 12345);
  EXPECT_STREQ(text, "x");
}

}  // namespace
