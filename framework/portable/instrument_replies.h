// Readers of the replies that the framework's message-based defaults get from an
// instrument: the identity query, the error query and numeric status replies.
#pragma once

#include <cstdint>
#include <string>

struct InstrumentIdentity {
  std::string manufacturer;
  std::string model;
  std::string serialNumber;
  std::string firmwareRevision;
};

// "maker,model,serial,firmware", each part trimmed of blanks; missing parts are empty and
// anything after the fourth comma stays with the firmware revision.
InstrumentIdentity SplitIdentityReply(const std::string& reply);

// A leading decimal integer (blanks and a sign allowed before it); false without digits.
bool ParseLeadingInt(const std::string& text, std::int32_t* value, std::size_t* consumed = nullptr);

// "<code>,<message>": the message trimmed of blanks and of surrounding double quotes.
bool ParseErrorQueryReply(const std::string& reply, std::int32_t* code, std::string* message);
