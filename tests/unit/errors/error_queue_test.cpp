/*
 * Drives ErrorQueue through a scripted link that stands in for the card slots and notes each send
 * and receive in order. A status goes into CheckStatus or SetError, and the tests then look at the
 * records, the current error, the log file, the returned code and what was thrown. ErrorQuery
 * takes records out oldest first and turns to a card slot only when none are left. A successful
 * CheckStatus can poll the cards as well, so the link's call list shows both what was asked and
 * what was left alone.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "access/error_queue.h"
#include "access/log_file.h"
#include "access/stack_errors.h"
#include "access/status_codes.h"
#include "temp_file.h"

namespace {

// Scripted answers of the card slots, per transport index.
struct FakeLink : ErrorQueue::Link {
  // The result is either a failure code or the number of values received. The outputs are filled
  // only when it equals the full count for that request, 2 for an error count and 3 for an error
  // query.
  struct Reply {
    std::int32_t result = 0;  // what the transport returns
    std::int32_t status = 0;
    std::int32_t value = 0;   // error count, or the instrument's error code
  };
  bool queryStatus = false;
  std::int32_t moduleType = 10;
  LogFile* log = nullptr;
  std::vector<std::int32_t> slots;
  // Both maps are read with operator[], so a slot that was not scripted sends with result 0 and
  // replies with result 0 and no values.
  std::map<std::int32_t, std::int32_t> sendResult;
  std::map<std::int32_t, Reply> replies;
  std::vector<std::string> calls;

  bool QueryInstrumentStatus() override { return queryStatus; }
  std::int32_t ModuleType() override { return moduleType; }
  LogFile* CallLog() override { return log; }
  std::vector<std::int32_t> FindSlotsOfType(std::int32_t type) override {
    // Slots are given only for the session's own module type, so a search for another type would
    // find none and leave the call list empty.
    return type == moduleType ? slots : std::vector<std::int32_t>{};
  }
  std::int32_t SendErrorCount(std::int32_t index) override {
    calls.push_back("count>" + std::to_string(index));
    return sendResult[index];
  }
  std::int32_t ReceiveErrorCount(std::int32_t index, std::int32_t* status, std::int32_t* count) override {
    calls.push_back("count<" + std::to_string(index));
    const Reply r = replies[index];
    // With another result the outputs stay as the caller set them, as they would after a failed
    // read.
    if (r.result == 2) *status = r.status, *count = r.value;
    return r.result;
  }
  std::int32_t SendErrorQuery(std::int32_t index) override {
    calls.push_back("query>" + std::to_string(index));
    return sendResult[index];
  }
  std::int32_t ReceiveErrorQuery(std::int32_t index, std::int32_t* status, std::int32_t* unused,
                                 std::int32_t* code) override {
    calls.push_back("query<" + std::to_string(index));
    const Reply r = replies[index];
    // The 7 is a marker for the middle value. If the queue took it for the status or the code, the
    // expected results would not match.
    if (r.result == 3) *status = r.status, *unused = 7, *code = r.value;
    return r.result;
  }
};

class ErrorQueueTest : public ::testing::Test {
 protected:
  // Logging is opt-in: until this runs, the link returns a null log, and the queue has to work
  // without one.
  void OpenLog() {
    ASSERT_EQ(log.Open(file.path(), "w"), 0);
    link.log = &log;
  }
  // The order of these members matters. The queue is built on the link and so comes after it, and
  // on teardown the queue goes first, then the link, then the log, and the file last.
  TempFile file;
  LogFile log;
  FakeLink link;
  ErrorQueue queue{link};
};

}  // namespace

TEST_F(ErrorQueueTest, FreshQueueAndSuccessLeaveNoTrace) {
  OpenLog();
  EXPECT_EQ(queue.Current().code, 0);
  EXPECT_EQ(queue.Current().message, "Success.");
  EXPECT_TRUE(queue.ThrowOnError());
  EXPECT_FALSE(queue.ThrowAlways());
  EXPECT_EQ(queue.CheckStatus(0), 0);
  EXPECT_TRUE(queue.Records().empty());
  EXPECT_TRUE(link.calls.empty());
  EXPECT_TRUE(file.Lines().empty());
}

// SetError then CheckStatus of the same code: one record, one log line, the thrown
// copy keeps the arguments; repeated and changing codes record and log by the rules.
TEST_F(ErrorQueueTest, SetErrorAndCheckStatusSequence) {
  OpenLog();
  // SetError returns the code it was given and stores the arguments that later fill the message
  // text.
  EXPECT_EQ(queue.SetError(kIviNullPointer, "ImpRTDSimulatorChannel::get_Enabled", "Value", "", "", ""),
            kIviNullPointer);
  EXPECT_TRUE(file.Lines().empty());  // SetError never logs
  const std::string nullText =
      "Null pointer passed for method ImpRTDSimulatorChannel::get_Enabled, parameter Value.";
  try {
    // The code equals the current one, so CheckStatus adds no second record. It does write the log
    // line and throw, and the exception carries the arguments that SetError stored.
    queue.CheckStatus(kIviNullPointer);
    FAIL() << "no throw";
  } catch (const QORBException& e) {
    EXPECT_EQ(e.code, kIviNullPointer);
    EXPECT_EQ(e.message, nullText);
    EXPECT_EQ(e.args[0], "ImpRTDSimulatorChannel::get_Enabled");
    EXPECT_EQ(e.args[1], "Value");
  }
  ASSERT_EQ(queue.Records().size(), 1u);
  EXPECT_EQ(queue.Current().args[1], "Value");  // kept across the throw

  queue.SetThrowFlags(false, false);
  EXPECT_EQ(queue.CheckStatus(StackErrTimeout), StackErrTimeout);
  EXPECT_EQ(queue.CheckStatus(StackErrTimeout), StackErrTimeout);  // not recorded again
  // Success writes no log line and adds no record, but it ends the run of equal codes, so the next
  // timeout counts as a change.
  EXPECT_EQ(queue.CheckStatus(0), 0);
  EXPECT_EQ(queue.CheckStatus(StackErrTimeout), StackErrTimeout);  // changed again: recorded
  EXPECT_EQ(queue.CheckStatus(kLibWarnCloseError), kLibWarnCloseError);
  // The four records are the null pointer, the timeout, the timeout after the success, and the
  // close warning.
  ASSERT_EQ(queue.Records().size(), 4u);
  EXPECT_EQ(queue.Records()[1].code, StackErrTimeout);
  EXPECT_EQ(queue.Records()[1].args[0], "");
  EXPECT_EQ(queue.Records()[3].code, kLibWarnCloseError);

  const std::string timeout = "Error:  Driver error code 0xbaad001a : Network timeout.";
  // Repeats are logged although they are not recorded: three timeout calls give three lines but
  // only two records. The null pointer text has no driver error code in front, unlike the other
  // messages.
  const std::vector<std::string> expected = {
      "Error:  " + nullText, timeout, timeout, timeout,
      "Warning:  Driver error code 0x7fff4001 : IO layer error on close."};
  EXPECT_EQ(file.Lines(), expected);
}

TEST_F(ErrorQueueTest, ThrowFlagsDecideWhatThrows) {
  EXPECT_EQ(queue.CheckStatus(kLibWarnPartialData), kLibWarnPartialData);  // warnings never throw
  EXPECT_THROW(queue.CheckStatus(kRtdFwInvalidMode), QORBException);
  // The second flag makes every checked status throw, even success, whatever the first flag says.
  queue.SetThrowFlags(false, true);
  try {
    queue.CheckStatus(0);
    FAIL() << "no throw";
  } catch (const QORBException& e) {
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.message, "Success.");
  }
}

// 600 changing failures: 500 records, then the one overflow record, then nothing.
TEST_F(ErrorQueueTest, OverflowCapsTheQueueAt501) {
  queue.SetThrowFlags(false, false);
  // Even steps give the timeout and odd steps the invalid mode, so each call differs from the one
  // before and asks for a new record. Steps 0 to 499 fill the records with the same indexes, step
  // 500 adds the overflow record at index 500, and steps 501 to 599 add nothing.
  for (int i = 0; i < 600; ++i) queue.CheckStatus(i % 2 ? kRtdFwInvalidMode : StackErrTimeout);
  ASSERT_EQ(queue.Records().size(), 501u);
  EXPECT_EQ(queue.Records().back().code, kLibErrorQueueOverflow);
  EXPECT_EQ(queue.Records().back().message,
            "Driver error code 0xffff4028 : Driver error queue reached maximum size. Some errors after "
            "this point may have gone unrecorded.");
  EXPECT_EQ(queue.Records()[499].code, kRtdFwInvalidMode);
  for (int i = 0; i < 10; ++i) queue.SetError(kIviInvalidValue);  // SetError stops at the cap
  EXPECT_EQ(queue.Records().size(), 501u);

  std::int32_t code = 1;
  std::string message;
  EXPECT_EQ(queue.ErrorQuery(&code, &message), 0);
  // The oldest record comes from step 0, an even one, hence the timeout. Taking it out brings the
  // size from 501 to 500.
  EXPECT_EQ(code, StackErrTimeout);
  EXPECT_EQ(message, "Driver error code 0xbaad001a : Network timeout.");
  EXPECT_EQ(queue.Records().size(), 500u);
}

TEST_F(ErrorQueueTest, SetErrorAtTheCapAddsNoOverflowRecord) {
  // SetError records the same code again and again, where CheckStatus would skip the repeats. The
  // last three calls are dropped silently, and the newest record is still an ordinary one.
  for (std::size_t i = 0; i < ErrorQueue::kCapacity + 3; ++i) queue.SetError(kIviInvalidValue, "v");
  EXPECT_EQ(queue.Records().size(), ErrorQueue::kCapacity);
  EXPECT_EQ(queue.Records().back().code, kIviInvalidValue);
}

TEST_F(ErrorQueueTest, ErrorQueryHandsOutOldestThenResets) {
  queue.SetThrowFlags(false, false);
  queue.SetError(kIviInvalidValue, "x", "Initialize", "optionsString");
  queue.CheckStatus(kRtdFwNoChannelEnabled);
  std::int32_t code = 0;
  std::string message;
  // A null output pointer is refused before anything is taken out, so both records are still there
  // for the next query.
  EXPECT_EQ(queue.ErrorQuery(nullptr, &message), kLibNullPointer);
  EXPECT_EQ(queue.ErrorQuery(&code, nullptr), kLibNullPointer);
  EXPECT_EQ(queue.Records().size(), 2u);

  EXPECT_EQ(queue.ErrorQuery(&code, &message), 0);
  EXPECT_EQ(code, kIviInvalidValue);
  EXPECT_EQ(message, "Invalid value (x) for method Initialize, parameter optionsString.");
  EXPECT_EQ(queue.Current().code, kRtdFwNoChannelEnabled);  // not empty yet
  EXPECT_EQ(queue.ErrorQuery(&code, &message), 0);
  EXPECT_EQ(code, kRtdFwNoChannelEnabled);
  // Handing out the last record puts the current error back to success. Until then it stays at the
  // newest code, even though older records are leaving.
  EXPECT_EQ(queue.Current().code, 0);
  EXPECT_EQ(queue.Current().message, "Success.");
  // Empty queue and no card slot of the session's type: success, nothing asked.
  EXPECT_EQ(queue.ErrorQuery(&code, &message), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(message, "Success.");
  EXPECT_TRUE(link.calls.empty());

  queue.SetError(kIviInvalidValue);
  queue.Clear();
  EXPECT_TRUE(queue.Records().empty());
  EXPECT_EQ(queue.Current().code, 0);
}

// The card's answer to the error query, by what the transport and the card give.
TEST_F(ErrorQueueTest, ErrorQueryAsksTheFirstCardSlot) {
  struct Case {
    const char* name;
    std::int32_t sent;
    FakeLink::Reply reply;
    std::int32_t result;
    std::int32_t code;
    const char* message;
  };
  // A good exchange sends 1 argument and receives 3 values. A send result of 2 or a receive result
  // of 2 is therefore a mismatch, while a receive result of 0 counts as success with no error. A
  // negative status from the card is returned and its code is dropped, but a positive status such
  // as 4 is returned together with the code.
  const Case cases[] = {
      {"card error", 1, {3, 0, kRtdFwNoChannelEnabled}, 0, kRtdFwNoChannelEnabled,
       "None of the channels are enabled"},
      {"unfilled text", 1, {3, 0, kLibIoError}, 0, kLibIoError, "IO error: %s."},
      {"no argument frame", 1, {0, 0, 0}, 0, 0, "Success."},
      {"send failed", StackErrConnectionLost, {3, 0, 5}, StackErrConnectionLost, 0, "Success."},
      {"send consumed two", 2, {3, 0, 5}, StackErrArgumentMismatch, 0, "Success."},
      {"read failed", 1, {StackErrTimeout, 0, 0}, StackErrTimeout, 0, "Success."},
      {"wrong count", 1, {2, 0, 0}, StackErrArgumentMismatch, 0, "Success."},
      {"negative status", 1, {3, kRtdFwInternalError, 5}, kRtdFwInternalError, 0, "Success."},
      {"warning status", 1, {3, 4, kRtdFwInvalidMode}, 4, kRtdFwInvalidMode, "Invalid mode specified"},
  };
  for (const Case& c : cases) {
    FakeLink card;
    // Both slots match the type, yet only the first one, 2, may appear in the call list.
    card.slots = {2, 5};
    card.sendResult[2] = c.sent;
    card.replies[2] = c.reply;
    ErrorQueue q(card);
    // Starting from -1 shows that the code is written as 0 on the failing paths too.
    std::int32_t code = -1;
    std::string message;
    EXPECT_EQ(q.ErrorQuery(&code, &message), c.result) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(message, c.message) << c.name;
    // The reply is read even when the send failed or consumed the wrong number of arguments.
    EXPECT_EQ(card.calls, (std::vector<std::string>{"query>2", "query<2"})) << c.name;
  }
}

// The poll after a successful status: every request before any reply, the last
// failure stands, and errors on the card are neither recorded nor logged.
TEST_F(ErrorQueueTest, InstrumentPollAfterSuccess) {
  struct Case {
    const char* name;
    std::int32_t sent1;
    FakeLink::Reply reply0, reply1;
    std::int32_t result;  // with throwOnError off
  };
  // An error count request carries no arguments, so its send must return 0, and a full reply holds
  // 2 values. In the sixth row slot 0 times out and slot 2 then returns 1 value, so the later
  // mismatch replaces the timeout. In the last row the 4 errors counted on slot 2 do not replace
  // the negative status from slot 0.
  const Case cases[] = {
      {"no errors", 0, {2, 0, 0}, {2, 0, 0}, 0},
      {"no argument frames", 0, {0, 0, 0}, {0, 0, 0}, 0},
      {"errors on one card", 0, {2, 0, 0}, {2, 0, 2}, kIviInstrumentStatus},
      {"send consumed one", 1, {2, 0, 0}, {2, 0, 0}, StackErrArgumentMismatch},
      {"send failed", StackErrNotSent, {2, 0, 3}, {2, 0, 0}, StackErrNotSent},
      {"last failure stands", 0, {StackErrTimeout, 0, 0}, {1, 0, 0}, StackErrArgumentMismatch},
      {"negative status", 0, {2, kRtdFwInternalError, 0}, {2, 0, 4}, kRtdFwInternalError},
  };
  for (const Case& c : cases) {
    TempFile logFile(c.name);
    LogFile cardLog;
    ASSERT_EQ(cardLog.Open(logFile.path(), "w"), 0);
    FakeLink card;
    card.queryStatus = true;
    card.log = &cardLog;
    card.slots = {0, 2};
    // Only the second slot, 2, gets a scripted send result. Slot 0 falls back to 0, which is a
    // good send here.
    card.sendResult[2] = c.sent1;
    card.replies[0] = c.reply0;
    card.replies[2] = c.reply1;
    ErrorQueue q(card);
    q.SetThrowFlags(false, false);
    EXPECT_EQ(q.CheckStatus(0), c.result) << c.name;
    // This order is the same in every row, so a failed send neither stops the other request nor
    // skips a read.
    EXPECT_EQ(card.calls, (std::vector<std::string>{"count>0", "count>2", "count<0", "count<2"})) << c.name;
    EXPECT_TRUE(q.Records().empty()) << c.name;
    EXPECT_EQ(q.Current().code, 0) << c.name;
    EXPECT_TRUE(logFile.Lines().empty()) << c.name;
  }

  link.queryStatus = true;
  link.slots = {1};
  // A full reply with status 0 and 2 errors. The fixture's queue still has its default flags, so
  // the instrument status is thrown here, whereas the table above got it as a return value.
  link.replies[1] = {2, 0, 2};
  try {
    queue.CheckStatus(0);
    FAIL() << "no throw";
  } catch (const QORBException& e) {
    EXPECT_EQ(e.code, kIviInstrumentStatus);
    EXPECT_EQ(e.message, "Instrument error detected.  Use ErrorQuery() to determine the error(s).");
  }
  EXPECT_TRUE(queue.Records().empty());
  link.replies[1] = {StackErrTimeout, 0, 0};  // transport failures are returned, not thrown
  EXPECT_EQ(queue.CheckStatus(0), StackErrTimeout);
  EXPECT_TRUE(queue.Records().empty());
  link.calls.clear();
  queue.SetThrowFlags(false, false);
  queue.CheckStatus(kRtdFwInvalidMode);  // no poll after a failure
  EXPECT_TRUE(link.calls.empty());
}

TEST_F(ErrorQueueTest, ModulePrefixByModuleType) {
  // Types 1 to 3 have a prefix. The others, among them 10, which the rest of these tests use, give
  // an empty string.
  const std::pair<std::int32_t, const char*> cases[] = {
      {1, "QORBSwitch: "}, {2, "QORBDmm: "}, {3, "QORBLxiSync: "}, {10, ""}, {0, ""}, {-1, ""}};
  for (const auto& c : cases) {
    link.moduleType = c.first;
    EXPECT_EQ(queue.GetModulePrefix(), c.second) << c.first;
  }
}
