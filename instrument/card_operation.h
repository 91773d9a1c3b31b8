// The one template every card operation of this layer runs through:
//   1 call-log line, 2 connected check, 3 null check of an output, 4 cached value into
//   the output, 5 one request and 6 one reply to the card's slot with item-count
//   checks, 7 flags as 0xFF/0x00 bytes, 8 cache write when the status is 0 or more,
//   9 the error queue's status check as the result.
// Each step does nothing once an earlier one failed, so an operation is written as a
// straight sequence of steps ending in Finish().
//
// A CardOperation holds the session lock from its construction to its destruction, so
// that the request and reply of one operation never interleave with another thread's
// exchange on the same session, and the cache and error queue see one operation at a
// time.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <tuple>
#include <type_traits>

#include "access/log_file.h"
#include "access/stack.h"
#include "instrument/imp_rtd_simulator_state.h"

class LibrarySession;

// A message body: an argument format and one pointer per item.
template <class... Items>
struct CardBody {
  const char* format;
  std::tuple<Items*...> items;
};

template <class... Items>
CardBody<Items...> Body(const char* format, Items*... items) {
  return CardBody<Items...>{format, std::tuple<Items*...>(items...)};
}

// How a value type travels: a flag as one byte, 0xFF for true.
template <class T>
struct CardWire {
  using Type = T;
  static Type ToWire(T value) { return value; }
  static T FromWire(Type value) { return value; }
};
template <>
struct CardWire<bool> {
  using Type = std::uint8_t;
  static Type ToWire(bool value) { return value ? 0xFF : 0x00; }
  static bool FromWire(Type value) { return value != 0; }
};

// Argument formats of a single value: alone, after the channel number, and as a reply
// (after the status).
template <class T> struct CardFormat;
template <> struct CardFormat<bool> {
  static constexpr const char* alone = "%1";
  static constexpr const char* afterChannel = "%4 %1";
  static constexpr const char* reply = "%4 %1";
};
template <> struct CardFormat<std::int32_t> {
  static constexpr const char* alone = "%4";
  static constexpr const char* afterChannel = "%4 %4";
  static constexpr const char* reply = "%4 %4";
};
template <> struct CardFormat<double> {
  static constexpr const char* alone = "%8";
  static constexpr const char* afterChannel = "%4 %8";
  static constexpr const char* reply = "%4 %8";
};

class CardOperation {
 public:
  CardOperation(LibrarySession& session, ImpRTDSimulatorState& state, const char* logName);
  CardOperation(const CardOperation&) = delete;
  CardOperation& operator=(const CardOperation&) = delete;

  LogFile& Log();
  LibrarySession& Session() { return session_; }
  ImpRTDSimulatorState& State() { return state_; }
  const char* LogName() const { return logName_; }

  // Step 1: the call-log line with the formatted arguments in parameter order.
  void Trace(std::initializer_list<LogText> texts);
  // Step 2: 0x8004701D when the session is not initialized.
  bool CheckConnected();
  // Step 3: 0x80047058 naming this operation and the parameter, recorded with its
  // arguments so that the message reads "Null pointer passed for method ...".
  bool CheckOutput(const void* output, const char* parameter);
  // The cache record of a channel; 0x80047020 when the cache holds none for it, so an
  // operation on a channel the card no longer reports sends nothing.
  RTDSimulatorChannel* ChannelRecord(std::int32_t channelNumber);
  // A failure found by the layer itself.
  void Fail(std::int32_t code);

  // Steps 5 and 6: one request to the card's slot and its reply. The reply's leading
  // status item is supplied here; `reply` lists only the values after it. Returns true
  // when the exchange went through and the card's status is 0 or a warning.
  template <class... Req, class... Rep>
  bool Exchange(std::int32_t opcode, const CardBody<Req...>& request, const CardBody<Rep...>& reply);
  // The same exchange with another entry of the slot manager (a mainframe's own slot).
  template <class... Req, class... Rep>
  bool ExchangeAt(std::int32_t entryIndex, std::int32_t opcode, const CardBody<Req...>& request,
                  const CardBody<Rep...>& reply);

  // No failure so far and a status of 0 or more.
  bool Ok() const { return !stopped_ && status_ >= 0; }
  std::int32_t Status() const { return status_; }
  // Step 9: the error queue's status check of the status; throws for errors.
  std::int32_t Finish();

  // The common shapes, each a whole operation after its Trace. `channel` is null for
  // card-wide settings; `locate` gives the cache field (T* from CardOperation&),
  // or null for a value the cache does not keep.
  template <class T, class Locate>
  std::int32_t Put(std::int32_t opcode, const std::int32_t* channel, T value, Locate locate);
  template <class T, class Locate>
  std::int32_t Get(std::int32_t opcode, const std::int32_t* channel, T* output, Locate locate,
                   const char* parameter = "Value");
  std::int32_t Act(std::int32_t opcode, const std::int32_t* channel);

 private:
  StackSession* Transport();
  bool CountMatches(std::int32_t result, std::int32_t expected);

  LibrarySession& session_;
  ImpRTDSimulatorState& state_;
  const char* logName_;
  std::unique_lock<std::recursive_mutex> lock_;
  std::int32_t status_ = 0;
  bool stopped_ = false;
};

// Cache locators for the common shapes.
inline auto NoCache() {
  return [](CardOperation&) { return static_cast<void*>(nullptr); };
}
template <class T>
auto InState(T ImpRTDSimulatorState::*field) {
  return [field](CardOperation& op) -> T* { return &(op.State().*field); };
}
// A field of a card-wide record of the cache (trigger, calibration).
template <class Part, class T>
auto InState(Part ImpRTDSimulatorState::*part, T Part::*field) {
  return [part, field](CardOperation& op) -> T* { return &(op.State().*part.*field); };
}
template <class T>
auto InChannel(std::int32_t channelNumber, T RTDSimulatorChannel::*field) {
  return [channelNumber, field](CardOperation& op) -> T* {
    RTDSimulatorChannel* record = op.ChannelRecord(channelNumber);
    return record != nullptr ? &(record->*field) : nullptr;
  };
}
// A field of a channel's ramp or preset record.
template <class Part, class T>
auto InChannel(std::int32_t channelNumber, Part RTDSimulatorChannel::*part, T Part::*field) {
  return [channelNumber, part, field](CardOperation& op) -> T* {
    RTDSimulatorChannel* record = op.ChannelRecord(channelNumber);
    return record != nullptr ? &(record->*part.*field) : nullptr;
  };
}

template <class... Req, class... Rep>
bool CardOperation::Exchange(std::int32_t opcode, const CardBody<Req...>& request,
                             const CardBody<Rep...>& reply) {
  return ExchangeAt(state_.cardIndex, opcode, request, reply);
}

template <class... Req, class... Rep>
bool CardOperation::ExchangeAt(std::int32_t entryIndex, std::int32_t opcode,
                               const CardBody<Req...>& request, const CardBody<Rep...>& reply) {
  if (!Ok()) return false;
  StackSession* transport = Transport();
  const std::int32_t sent = std::apply(
      [&](auto*... items) {
        return StackSendRequest(transport, entryIndex, opcode, request.format, items...);
      },
      request.items);
  if (!CountMatches(sent, static_cast<std::int32_t>(sizeof...(Req)))) return false;

  std::int32_t cardStatus = 0;
  std::int32_t index = entryIndex;
  const std::int32_t received = std::apply(
      [&](auto*... items) {
        return StackReceiveReply(transport, &index, StackReplyCode(opcode), reply.format,
                                 &cardStatus, items...);
      },
      reply.items);
  if (!CountMatches(received, static_cast<std::int32_t>(1 + sizeof...(Rep)))) return false;
  status_ = cardStatus;
  return status_ >= 0;
}

template <class T, class Locate>
std::int32_t CardOperation::Put(std::int32_t opcode, const std::int32_t* channel, T value,
                                Locate locate) {
  using Wire = CardWire<T>;
  if (CheckConnected()) {
    auto* field = locate(*this);
    typename Wire::Type wire = Wire::ToWire(value);
    const bool done =
        channel != nullptr
            ? Exchange(opcode, Body(CardFormat<T>::afterChannel, channel, &wire), Body("%4"))
            : Exchange(opcode, Body(CardFormat<T>::alone, &wire), Body("%4"));
    if constexpr (!std::is_same_v<decltype(field), void*>) {
      if (done && field != nullptr) *field = value;
    }
  }
  return Finish();
}

// A flag or a real reads back as the cached value when the reply brings none (and so in
// simulation); an integer reads back as 0 and caches that 0.
template <class T, class Locate>
std::int32_t CardOperation::Get(std::int32_t opcode, const std::int32_t* channel, T* output,
                                Locate locate, const char* parameter) {
  using Wire = CardWire<T>;
  constexpr bool presetWithCache = !std::is_same_v<T, std::int32_t>;
  if (CheckConnected() && CheckOutput(output, parameter)) {
    auto* field = locate(*this);
    T preset{};
    if constexpr (!std::is_same_v<decltype(field), void*>) {
      if (field != nullptr) {
        preset = *field;
        *output = *field;
      }
    }
    typename Wire::Type wire = presetWithCache ? Wire::ToWire(preset) : typename Wire::Type{};
    const char* replyFormat = CardFormat<T>::reply;
    const bool done = channel != nullptr
                          ? Exchange(opcode, Body("%4", channel), Body(replyFormat, &wire))
                          : Exchange(opcode, Body(""), Body(replyFormat, &wire));
    if (done) {
      *output = Wire::FromWire(wire);
      if constexpr (!std::is_same_v<decltype(field), void*>) {
        if (field != nullptr) *field = *output;
      }
    }
  }
  return Finish();
}
