// Arbitrary instrument replies through the readers of the framework's message-based
// defaults: identity, leading integers and error-query replies keep their promises for any
// text, not just not crash.
#include <cerrno>
#include "framework/portable/ascii_text.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "framework/portable/instrument_replies.h"
#include "framework/portable/node_names.h"

namespace {

void Check(bool condition) {
  // abort ends the process in builds with NDEBUG too, where an assert would vanish, and the fuzzer
  // records the input as a crash.
  if (!condition) std::abort();
}

bool Trimmed(const std::string& text) { return TrimBlanks(text) == text; }

void CheckIdentity(const std::string& reply) {
  const InstrumentIdentity id = SplitIdentityReply(reply);
  for (const std::string* part : {&id.manufacturer, &id.model, &id.serialNumber, &id.firmwareRevision}) {
    Check(Trimmed(*part));
    // An empty part passes, since find returns 0 for an empty string.
    Check(reply.find(*part) != std::string::npos);
  }
  // The firmware revision is left out here, so a comma inside it is accepted.
  for (const std::string* part : {&id.manufacturer, &id.model, &id.serialNumber}) {
    Check(part->find(',') == std::string::npos);
  }
}

void CheckLeadingInt(const std::string& text) {
  std::int32_t value = 0;
  std::size_t consumed = 0;
  const bool ok = ParseLeadingInt(text, &value, &consumed);
  std::size_t i = text.find_first_not_of(" \t");
  if (i != std::string::npos && (text[i] == '+' || text[i] == '-')) ++i;
  // For a lone "+", i has moved to text.size(), so the bound is tested before the character is
  // read.
  const bool hasDigit = i != std::string::npos && i < text.size() && text[i] >= '0' && text[i] <= '9';
  Check(ok == hasDigit);
  if (!ok) return;
  Check(consumed <= text.size() && text[consumed - 1] >= '0' && text[consumed - 1] <= '9');
  // Reading must stop only where the digits do: "-12,5" gives consumed 3, with the comma next.
  Check(consumed == text.size() || text[consumed] < '0' || text[consumed] > '9');
  // The same number as the C library reads, clamped to 32 bits.
  errno = 0;
  // strtoll saturates at the long long limits, so even longer digit runs still clamp to the right
  // 32-bit end; "99999999999" gives 2147483647.
  const long long wide = std::strtoll(text.substr(0, consumed).c_str(), nullptr, 10);
  const long long clamped =
      wide > std::numeric_limits<std::int32_t>::max()   ? std::numeric_limits<std::int32_t>::max()
      : wide < std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::min()
                                                        : wide;
  Check(value == clamped);
}

void CheckErrorQuery(const std::string& reply) {
  std::int32_t code = 0;
  // If a successful parse left this preset in place, the search for the message in the reply would
  // fail, unless the reply itself holds that word.
  std::string message = "unchanged";
  if (!ParseErrorQueryReply(reply, &code, &message)) return;
  std::int32_t leading = 0;
  Check(ParseLeadingInt(reply, &leading) && leading == code);
  Check(Trimmed(message));
  Check(reply.find(message) != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckIdentity(text);
  CheckLeadingInt(text);
  CheckErrorQuery(text);
  return 0;
}
