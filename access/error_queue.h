// One driver session's error record and queue: records statuses with their messages,
// writes them to the call log, throws QORBException for errors and, when the session
// asks for it, polls the card slots for errors of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "access/error_arguments.h"
#include "access/qorb_exception.h"

class LibrarySession;
class LogFile;

class ErrorQueue {
 public:
  // Records kept before the overflow record is added.
  static constexpr std::size_t kCapacity = 500;

  // What the queue needs of its session: two option values, the call log and the
  // card's error requests over transport session 0. The session gives the real one;
  // tests may give their own.
  class Link {
   public:
    virtual ~Link() = default;
    virtual bool QueryInstrumentStatus() = 0;
    virtual std::int32_t ModuleType() = 0;
    virtual LogFile* CallLog() = 0;  // null when the session has none
    // Transport indexes of the configured card slots of a module type, in list order.
    virtual std::vector<std::int32_t> FindSlotsOfType(std::int32_t moduleType) = 0;
    // The error-count request to an index and its reply "%4 %4" (status, count);
    // each returns what the transport returned (argument count or transport code).
    virtual std::int32_t SendErrorCount(std::int32_t index) = 0;
    virtual std::int32_t ReceiveErrorCount(std::int32_t index, std::int32_t* status,
                                           std::int32_t* count) = 0;
    // The error-query request ("%1", 255) and its reply "%4 %4 %4"
    // (status, an unused value, the instrument's error code).
    virtual std::int32_t SendErrorQuery(std::int32_t index) = 0;
    virtual std::int32_t ReceiveErrorQuery(std::int32_t index, std::int32_t* status,
                                           std::int32_t* unused, std::int32_t* errorCode) = 0;
  };

  explicit ErrorQueue(LibrarySession& session);
  explicit ErrorQueue(Link& link);
  ~ErrorQueue();
  ErrorQueue(const ErrorQueue&) = delete;
  ErrorQueue& operator=(const ErrorQueue&) = delete;

  // The message of a code: its class text filled with the arguments, or the
  // "Driver error code 0x... : ..." wrapper around its family text. Inline so that
  // a Windows FormatMessage macro renames declaration and use alike.
  std::string FormatMessage(std::int32_t code, const ErrorArguments& args) const {
    return FormatStatusMessage(code, args);
  }
  static std::string FormatStatusMessage(std::int32_t code, const ErrorArguments& args);

  // Records the code with its arguments; never logs or throws; returns the code.
  std::int32_t SetError(std::int32_t code, std::string a1 = {}, std::string a2 = {},
                        std::string a3 = {}, std::string a4 = {}, std::string a5 = {});

  // Records a changed code, logs a nonzero one, throws by the throw flags and polls the
  // card after success when the session queries instrument status. Returns the code,
  // or the poll's result.
  std::int32_t CheckStatus(std::int32_t code);

  // Hands out the oldest record, or asks the card when none is recorded. Null pointers
  // are refused with 0xFFFF400E.
  std::int32_t ErrorQuery(std::int32_t* code, std::string* message);

  void SetThrowFlags(bool throwOnError, bool throwAlways);
  void Clear();
  std::string GetModulePrefix();

  const std::deque<QORBException>& Records() const { return queue_; }
  const QORBException& Current() const { return current_; }
  bool ThrowOnError() const { return throwOnError_; }
  bool ThrowAlways() const { return throwAlways_; }

 private:
  void ResetCurrent();
  std::int32_t PollInstrument();
  std::int32_t QueryInstrument(std::int32_t* code, std::string* message);

  std::unique_ptr<Link> ownedLink_;
  Link* link_;
  std::deque<QORBException> queue_;
  QORBException current_;
  bool throwOnError_ = true;
  bool throwAlways_ = false;
};
