/*
 * Cuts the text of instrument replies into fields and numbers. The error reply reader builds on
 * the integer reader, which reports where it stopped so that the comma and the message can be read
 * from there. Nothing is kept between calls, and a malformed number or error reply gives false.
 */
#include "framework/portable/instrument_replies.h"
#include "framework/portable/ascii_text.h"

#include <limits>

#include "framework/portable/node_names.h"

InstrumentIdentity SplitIdentityReply(const std::string& reply) {
  InstrumentIdentity identity;
  std::string* const parts[] = {&identity.manufacturer, &identity.model, &identity.serialNumber,
                                &identity.firmwareRevision};
  std::size_t begin = 0;
  for (int i = 0; i < 4; ++i) {
    // The last part looks for no comma and so runs to the end: "A,B,C,1,2" gives the firmware
    // revision "1,2".
    const std::size_t comma = i < 3 ? reply.find(',', begin) : std::string::npos;
    const std::size_t end = comma == std::string::npos ? reply.size() : comma;
    *parts[i] = TrimBlanks(reply.substr(begin, end - begin));
    if (comma == std::string::npos) break;
    begin = comma + 1;
  }
  return identity;
}

bool ParseLeadingInt(const std::string& text, std::int32_t* value, std::size_t* consumed) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t digitsStart = i;
  std::int64_t magnitude = 0;
  const std::int64_t limit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Growth stops once 2147483648 is reached or passed, so no length of digits can overflow 64
    // bits, while i still moves past each digit.
    if (magnitude < limit) magnitude = magnitude * 10 + (text[i] - '0');
  }
  if (i == digitsStart) return false;
  // Clamped to the 32-bit range, like the platform's own conversions.
  if (magnitude > limit) magnitude = limit;
  std::int64_t signedValue = negative ? -magnitude : magnitude;
  // The limit is one above the largest positive value so that -2147483648 survives; without the
  // minus it becomes 2147483647 here.
  if (signedValue > std::numeric_limits<std::int32_t>::max()) signedValue = std::numeric_limits<std::int32_t>::max();
  *value = static_cast<std::int32_t>(signedValue);
  if (consumed != nullptr) *consumed = i;
  return true;
}

bool ParseErrorQueryReply(const std::string& reply, std::int32_t* code, std::string* message) {
  std::size_t consumed = 0;
  // *code is already written if the comma then proves missing; *message is written only on
  // success.
  if (!ParseLeadingInt(reply, code, &consumed)) return false;
  while (consumed < reply.size() && (reply[consumed] == ' ' || reply[consumed] == '\t')) ++consumed;
  if (consumed >= reply.size() || reply[consumed] != ',') return false;
  std::string text = TrimBlanks(reply.substr(consumed + 1));
  // A lone quote is both front and back, so the length check keeps it from counting as a pair.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = TrimBlanks(text.substr(1, text.size() - 2));
  }
  *message = text;
  return true;
}
