#include "access/error_queue.h"

#include <utility>

#include "access/error_table.h"
#include "access/log_file.h"
#include "access/stack_errors.h"
#include "access/status_codes.h"

// Made by error_queue_session_link.cpp: the queue's view of a LibrarySession.
std::unique_ptr<ErrorQueue::Link> MakeSessionErrorLink(LibrarySession& session);

namespace {

// "0x" and the code's bits in lower-case hexadecimal without leading zeros.
std::string HexCode(std::int32_t code) {
  static const char kDigits[] = "0123456789abcdef";
  auto bits = static_cast<std::uint32_t>(code);
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[bits & 0xF]);
    bits >>= 4;
  } while (bits != 0);
  return "0x" + digits;
}

// Replaces each "%s" of a table text, left to right, by the next argument. The
// arguments are copied as they are: texts that came from a caller or the card are
// never read as formats.
std::string FillPlaceholders(const char* text, const ErrorArguments& args) {
  std::string out;
  std::size_t next = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      if (next < ErrorArguments::kCount) out += args[next];
      ++next;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

const ErrorArguments kNoArguments;

}  // namespace

ErrorQueue::ErrorQueue(LibrarySession& session)
    : ownedLink_(MakeSessionErrorLink(session)), link_(ownedLink_.get()) {
  ResetCurrent();
}

ErrorQueue::ErrorQueue(Link& link) : link_(&link) { ResetCurrent(); }

ErrorQueue::~ErrorQueue() = default;

std::string ErrorQueue::FormatStatusMessage(std::int32_t code, const ErrorArguments& args) {
  if (IsClassErrorCode(code)) return FillPlaceholders(LookupClassErrorMessage(code), args);
  const std::string inner = FillPlaceholders(LookupErrorMessage(code), args);
  return FillPlaceholders(LookupClassErrorMessage(kIviDriverErrorWrapper),
                          ErrorArguments(HexCode(code), inner));
}

std::int32_t ErrorQueue::SetError(std::int32_t code, std::string a1, std::string a2, std::string a3,
                                  std::string a4, std::string a5) {
  ErrorArguments args(std::move(a1), std::move(a2), std::move(a3), std::move(a4), std::move(a5));
  std::string message = FormatMessage(code, args);
  current_ = QORBException(code, std::move(message), std::move(args));
  if (queue_.size() < kCapacity) queue_.push_back(current_);
  return code;
}

std::int32_t ErrorQueue::CheckStatus(std::int32_t code) {
  if (code != current_.code) {
    current_ = QORBException(code, FormatMessage(code, kNoArguments));
    if (code != kSuccess) {
      if (queue_.size() < kCapacity) queue_.push_back(current_);
      if (queue_.size() == kCapacity) {
        queue_.emplace_back(kLibErrorQueueOverflow,
                            FormatMessage(kLibErrorQueueOverflow, kNoArguments));
      }
    }
  }
  if (code != kSuccess) {
    if (LogFile* log = link_->CallLog()) {
      log->WriteLine((code < 0 ? "Error:  " : "Warning:  ") + current_.message);
      log->Flush();
    }
  }
  if ((current_.code < 0 && throwOnError_) || throwAlways_) throw QORBException(current_);
  if (code == kSuccess && link_->QueryInstrumentStatus()) return PollInstrument();
  return code;
}

// Asks every card slot of the session's module type for its error count, sending all
// requests before reading the first reply. Errors on the card are reported as
// 0x80047001 without touching the queue, so that a later ErrorQuery reaches the card.
std::int32_t ErrorQueue::PollInstrument() {
  const std::vector<std::int32_t> slots = link_->FindSlotsOfType(link_->ModuleType());
  std::int32_t result = kSuccess;
  for (std::int32_t index : slots) {
    const std::int32_t sent = link_->SendErrorCount(index);
    if (sent < 0) {
      result = sent;
    } else if (sent > 0) {
      result = StackErrArgumentMismatch;
    }
  }
  std::int64_t total = 0;
  for (std::int32_t index : slots) {
    std::int32_t status = 0;
    std::int32_t count = 0;
    const std::int32_t read = link_->ReceiveErrorCount(index, &status, &count);
    if (read < 0) {
      result = read;
    } else if (read != 0 && read != 2) {
      result = StackErrArgumentMismatch;
    } else if (status < 0) {
      result = status;
    } else {
      total += count;
    }
  }
  if (result >= 0 && total > 0) {
    if (throwOnError_) {
      throw QORBException(kIviInstrumentStatus, LookupErrorMessage(kIviInstrumentStatus));
    }
    result = kIviInstrumentStatus;
  }
  return result;
}

std::int32_t ErrorQueue::ErrorQuery(std::int32_t* code, std::string* message) {
  if (code == nullptr || message == nullptr) return kLibNullPointer;
  *code = kSuccess;
  *message = LookupErrorMessage(kSuccess);
  if (queue_.empty()) return QueryInstrument(code, message);
  *code = queue_.front().code;
  *message = queue_.front().message;
  queue_.pop_front();
  if (queue_.empty()) ResetCurrent();
  return kSuccess;
}

// Asks the first card slot of the session's module type for its oldest error. The
// card's code comes back with its table text as it stands, placeholders unfilled.
std::int32_t ErrorQueue::QueryInstrument(std::int32_t* code, std::string* message) {
  const std::vector<std::int32_t> slots = link_->FindSlotsOfType(link_->ModuleType());
  if (slots.empty()) return kSuccess;
  const std::int32_t index = slots.front();
  std::int32_t result = kSuccess;
  const std::int32_t sent = link_->SendErrorQuery(index);
  if (sent < 0) {
    result = sent;
  } else if (sent > 1) {
    result = StackErrArgumentMismatch;
  }
  std::int32_t status = 0;
  std::int32_t unused = 0;
  std::int32_t errorCode = 0;
  const std::int32_t read = link_->ReceiveErrorQuery(index, &status, &unused, &errorCode);
  if (read < 0) {
    result = read;
  } else if (read != 0 && read != 3) {
    result = StackErrArgumentMismatch;
  } else if (status != 0) {
    result = status;
  }
  if (result >= 0) {
    *code = errorCode;
    *message = LookupErrorMessage(errorCode);
  }
  return result;
}

void ErrorQueue::SetThrowFlags(bool throwOnError, bool throwAlways) {
  throwOnError_ = throwOnError;
  throwAlways_ = throwAlways;
}

void ErrorQueue::Clear() {
  queue_.clear();
  ResetCurrent();
}

std::string ErrorQueue::GetModulePrefix() {
  static const char* const kPrefixes[] = {"", "QORBSwitch: ", "QORBDmm: ", "QORBLxiSync: "};
  const std::int32_t type = link_->ModuleType();
  return (type >= 1 && type <= 3) ? kPrefixes[type] : "";
}

void ErrorQueue::ResetCurrent() { current_ = QORBException(kSuccess, LookupErrorMessage(kSuccess)); }
