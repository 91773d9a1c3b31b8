// A module in a mainframe slot that answers the operations every module shares
// (0x7FFF00xx): open, close, type, serial, model, flag, reset, self-test, error
// count and error query. Card models derive from it and answer their own
// operation codes in HandleCardOperation.
//
// Thread model: the emulator calls Handle from its connection threads while a
// test may reconfigure the module; every public member takes the module's
// lock, and HandleCardOperation / OnReset run with that lock already held
// (derived classes guard their own state with Lock() in their public setters).
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/emulator/emu_body.h"
#include "tests/emulator/emu_reply.h"

namespace emu {

// The common operation codes of every module (the reply code is the complement).
enum CommonOp : std::uint32_t {
  kOpModuleOpen = 0x7FFF0001,
  kOpModuleClose = 0x7FFF0002,
  kOpModuleType = 0x7FFF0003,
  kOpModuleSerial = 0x7FFF0005,
  kOpModuleModel = 0x7FFF0006,
  kOpModuleFlag = 0x7FFF0007,
  kOpErrorQuery = 0x7FFF000A,
  kOpErrorCount = 0x7FFF000C,
  kOpModuleReset = 0x7FFF000F,
  kOpSelfTest = 0x7FFF0010,
};

// Module type of the RTD simulator card.
constexpr std::int32_t kRtdModuleType = 10;

class GenericModule {
 public:
  explicit GenericModule(std::int32_t moduleType = kRtdModuleType);
  virtual ~GenericModule();
  GenericModule(const GenericModule&) = delete;
  GenericModule& operator=(const GenericModule&) = delete;

  // One request addressed to this module; body is the argument frame's payload.
  Reply Handle(std::uint32_t opcode, const std::vector<std::uint8_t>& body);

  // Configuration (answered by the common operations).
  void SetType(std::int32_t type);
  void SetSerial(const std::string& serial, const std::string& second = "");
  void SetModel(const std::string& model);
  void SetFlag(std::uint8_t flag);
  void SetSelfTest(std::int32_t result, const std::string& message);

  // The module's error list: the error count reports its length, each error
  // query hands out (and removes) the oldest code, 0 when the list is empty.
  void PushError(std::int32_t code);
  std::vector<std::int32_t> Errors() const;

  // Observed state.
  std::int32_t Type() const;
  bool IsOpen() const;
  int OpenCount() const;
  int CloseCount() const;
  int ResetCount() const;

 protected:
  // Card-specific operation codes; nullopt answers kStatusUnsupported.
  virtual std::optional<Reply> HandleCardOperation(std::uint32_t opcode, BodyReader& args);
  // Called by the module reset after the common state is reset.
  virtual void OnReset() {}
  // For derived setters and getters; never hold it while calling a public member.
  std::unique_lock<std::mutex> Lock() const { return std::unique_lock<std::mutex>(mutex_); }
  // Adds an error to the list (lock held by the caller, as inside handlers).
  void PushErrorLocked(std::int32_t code) { errors_.push_back(code); }

 private:
  std::optional<Reply> HandleCommon(std::uint32_t opcode, BodyReader& args);

  mutable std::mutex mutex_;
  std::int32_t type_;
  std::string serial_;
  std::string serialSecond_;
  std::string model_;
  std::uint8_t flag_ = 0;
  std::int32_t selfTestResult_ = 0;
  std::string selfTestMessage_;
  std::deque<std::int32_t> errors_;
  bool open_ = false;
  int opens_ = 0;
  int closes_ = 0;
  int resets_ = 0;
};

}  // namespace emu
