/*
 * Answers the operations that modules have in common, from settings that tests can change while
 * the emulator runs. A request enters through Handle, which tries HandleCommon, then
 * HandleCardOperation, and answers kStatusUnsupported when neither knows the opcode. Handle, the
 * setters and the getters all take the same lock, so connection threads and the test thread see
 * consistent values.
 */
#include "tests/emulator/generic_module.h"

#include <utility>

namespace emu {

namespace {
// Factory answers of a module that nobody configured.
constexpr const char* kDefaultSerial = "EMU-0001";
constexpr const char* kDefaultModel = "qm3300-4251";
constexpr const char* kDefaultSelfTestMessage = "Self test passed.";
}  // namespace

GenericModule::GenericModule(std::int32_t moduleType)
    : type_(moduleType),
      serial_(kDefaultSerial),
      model_(kDefaultModel),
      selfTestMessage_(kDefaultSelfTestMessage) {}

GenericModule::~GenericModule() = default;

// The lock is held for the whole request, so a setter cannot change a value halfway through an
// answer. Common opcodes are matched first, so HandleCardOperation never sees them. HandleCommon
// reads nothing from args, which leaves the reader at the first argument for the card operation.
Reply GenericModule::Handle(std::uint32_t opcode, const std::vector<std::uint8_t>& body) {
  auto lock = Lock();
  BodyReader args(body);
  if (auto reply = HandleCommon(opcode, args)) return std::move(*reply);
  if (auto reply = HandleCardOperation(opcode, args)) return std::move(*reply);
  return Reply::Status(kStatusUnsupported);
}

std::optional<Reply> GenericModule::HandleCommon(std::uint32_t opcode, BodyReader& args) {
  switch (opcode) {
    case kOpModuleOpen:
      open_ = true;
      // Counts requests, not changes of state: opening an open module succeeds and is counted
      // again.
      ++opens_;
      return Reply::Status(0);
    case kOpModuleClose:
      open_ = false;
      ++closes_;
      return Reply::Status(0);
    case kOpModuleType:
      return Reply::Of(0, BodyWriter().I32(type_));
    case kOpModuleSerial:
      // Two counted texts back to back; the second is sent even when empty, as a count of 0.
      return Reply::Of(0, BodyWriter().Text(serial_).Text(serialSecond_));
    case kOpModuleModel:
      return Reply::Of(0, BodyWriter().Text(model_));
    case kOpModuleFlag:
      return Reply::Of(0, BodyWriter().U8(flag_));
    case kOpErrorQuery: {
      // The argument byte selects nothing on this module; it is recorded by
      // the emulator for tests that care. The second value is the number of
      // errors still queued after this one.
      std::int32_t code = 0;
      // The oldest error is taken out before the size is read. With 7 and 9 queued, the first
      // query answers 1 and 7, the second 0 and 9, and later ones 0 and 0.
      if (!errors_.empty()) {
        code = errors_.front();
        errors_.pop_front();
      }
      return Reply::Of(0, BodyWriter().I32(static_cast<std::int32_t>(errors_.size())).I32(code));
    }
    case kOpErrorCount:
      return Reply::Of(0, BodyWriter().I32(static_cast<std::int32_t>(errors_.size())));
    case kOpModuleReset:
      // OnReset runs after the queue is cleared and with Handle's lock still held.
      ++resets_;
      errors_.clear();
      OnReset();
      return Reply::Status(0);
    case kOpSelfTest:
      return Reply::Of(0, BodyWriter().I32(selfTestResult_).Text(selfTestMessage_));
    default:
      return std::nullopt;
  }
}

// Knows no operation of its own; the nullopt becomes kStatusUnsupported in Handle.
std::optional<Reply> GenericModule::HandleCardOperation(std::uint32_t, BodyReader&) {
  return std::nullopt;
}

void GenericModule::SetType(std::int32_t type) { auto l = Lock(); type_ = type; }
void GenericModule::SetSerial(const std::string& serial, const std::string& second) {
  auto l = Lock();
  serial_ = serial;
  serialSecond_ = second;
}
void GenericModule::SetModel(const std::string& model) { auto l = Lock(); model_ = model; }
void GenericModule::SetFlag(std::uint8_t flag) { auto l = Lock(); flag_ = flag; }
void GenericModule::SetSelfTest(std::int32_t result, const std::string& message) {
  auto l = Lock();
  selfTestResult_ = result;
  selfTestMessage_ = message;
}
void GenericModule::PushError(std::int32_t code) { auto l = Lock(); errors_.push_back(code); }
// Returns a copy, oldest first, and leaves the queue as it is, unlike kOpErrorQuery.
std::vector<std::int32_t> GenericModule::Errors() const {
  auto l = Lock();
  return std::vector<std::int32_t>(errors_.begin(), errors_.end());
}
std::int32_t GenericModule::Type() const { auto l = Lock(); return type_; }
bool GenericModule::IsOpen() const { auto l = Lock(); return open_; }
int GenericModule::OpenCount() const { auto l = Lock(); return opens_; }
int GenericModule::CloseCount() const { auto l = Lock(); return closes_; }
int GenericModule::ResetCount() const { auto l = Lock(); return resets_; }

}  // namespace emu
