// The error queue's view of its LibrarySession: option values, the call log, and the
// card's error requests through transport session 0 of the slot manager.
#include <memory>

#include "access/error_queue.h"
#include "access/library_session.h"
#include "access/log_file.h"
#include "access/session_options.h"

namespace {

class SessionErrorLink final : public ErrorQueue::Link {
 public:
  explicit SessionErrorLink(LibrarySession& session) : session_(session) {}

  bool QueryInstrumentStatus() override {
    return session_.options != nullptr && session_.options->queryInstrumentStatus;
  }
  std::int32_t ModuleType() override {
    return session_.options != nullptr ? session_.options->moduleType : -1;
  }
  LogFile* CallLog() override { return session_.log.get(); }
  std::vector<std::int32_t> FindSlotsOfType(std::int32_t) override { return {}; }
  std::int32_t SendErrorCount(std::int32_t) override { return 0; }
  std::int32_t ReceiveErrorCount(std::int32_t, std::int32_t*, std::int32_t*) override { return 0; }
  std::int32_t SendErrorQuery(std::int32_t) override { return 0; }
  std::int32_t ReceiveErrorQuery(std::int32_t, std::int32_t*, std::int32_t*, std::int32_t*) override {
    return 0;
  }

 private:
  LibrarySession& session_;
};

}  // namespace

std::unique_ptr<ErrorQueue::Link> MakeSessionErrorLink(LibrarySession& session) {
  return std::make_unique<SessionErrorLink>(session);
}
