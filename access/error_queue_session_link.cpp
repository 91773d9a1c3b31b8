// The error queue's view of its LibrarySession: option values, the call log, and the
// card's error requests through transport session 0 of the slot manager.
#include <memory>

#include "access/error_queue.h"
#include "access/library_session.h"
#include "access/log_file.h"
#include "access/session_options.h"
#include "access/slot_connection_manager.h"
#include "access/stack.h"

namespace {

// Every error query asks the card for its oldest error of any kind.
constexpr std::uint8_t kAnyError = 255;

// Reads the session's members at each call instead of keeping them, because the queue is built
// before the slot manager and the log exist, and the destructor resets the options and the log
// before the queue.
class SessionErrorLink final : public ErrorQueue::Link {
 public:
  explicit SessionErrorLink(LibrarySession& session) : session_(session) {}

  bool QueryInstrumentStatus() override {
    // Without options the answer is false, so CheckStatus skips the poll after a success.
    return session_.options != nullptr && session_.options->queryInstrumentStatus;
  }
  std::int32_t ModuleType() override {
    // Without options, -1 lies outside the 1 to 3 that GetModulePrefix names, so its prefix is
    // empty.
    return session_.options != nullptr ? session_.options->moduleType : -1;
  }
  LogFile* CallLog() override { return session_.log.get(); }
  std::vector<std::int32_t> FindSlotsOfType(std::int32_t moduleType) override {
    // An empty list ends both PollInstrument and QueryInstrument with kSuccess before anything is
    // sent.
    if (session_.slotManager == nullptr) return {};
    return session_.slotManager->FindSlotsOfType(moduleType);
  }
  std::int32_t SendErrorCount(std::int32_t index) override {
    return StackSendRequest(Transport(), index, OpErrorCount, "");
  }
  std::int32_t ReceiveErrorCount(std::int32_t index, std::int32_t* status, std::int32_t* count) override {
    // The address is that of this method's own copy of index, so a write through it cannot change
    // the caller's slot number.
    return StackReceiveReply(Transport(), &index, StackReplyCode(OpErrorCount), "%4 %4", status, count);
  }
  std::int32_t SendErrorQuery(std::int32_t index) override {
    std::uint8_t which = kAnyError;
    return StackSendRequest(Transport(), index, OpErrorQuery, "%1", &which);
  }
  std::int32_t ReceiveErrorQuery(std::int32_t index, std::int32_t* status, std::int32_t* unused,
                                 std::int32_t* errorCode) override {
    return StackReceiveReply(Transport(), &index, StackReplyCode(OpErrorQuery), "%4 %4 %4", status,
                             unused, errorCode);
  }

 private:
  StackSession* Transport() const {
    // Fetched anew for each request; null while there is no slot manager.
    return session_.slotManager != nullptr ? session_.slotManager->GetSession(0) : nullptr;
  }

  LibrarySession& session_;
};

}  // namespace

std::unique_ptr<ErrorQueue::Link> MakeSessionErrorLink(LibrarySession& session) {
  return std::make_unique<SessionErrorLink>(session);
}
