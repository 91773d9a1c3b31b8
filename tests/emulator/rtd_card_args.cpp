/*
 * Converts a message body to a list of items and back, led by a format string that both directions
 * parse the same way. An item does not record its kind; the format decides which of its fields is
 * used, so values must be added in the format's order. Getters asked for an index past the end
 * give zero or empty instead of failing.
 */
#include "tests/emulator/rtd_card_args.h"

#include <sstream>

namespace emu {
namespace {

struct FormatItem {
  bool array;
  int size;  // 1, 4 or 8
};

// Only the item kinds that card bodies use; anything else is a table mistake.
bool ParseFormat(const std::string& format, std::vector<FormatItem>& items) {
  // Splits at white space, so "%4 %8" gives two items and an empty format none. Items found before
  // an unknown word stay in the list, but both callers give up then.
  std::istringstream words(format);
  std::string w;
  while (words >> w) {
    if (w == "%1") items.push_back({false, 1});
    else if (w == "%4") items.push_back({false, 4});
    else if (w == "%8") items.push_back({false, 8});
    else if (w == "%a1") items.push_back({true, 1});
    else if (w == "%a8") items.push_back({true, 8});
    else return false;
  }
  return true;
}

}  // namespace

bool RtdCardArgs::Decode(const std::string& format, BodyReader& body) {
  // Cleared first, so the object can be used again and a bad format leaves it empty.
  items_.clear();
  std::vector<FormatItem> fmt;
  if (!ParseFormat(format, fmt)) return false;
  for (const FormatItem& f : fmt) {
    Item item;
    if (f.array && f.size == 1) {
      std::string text = body.Text();
      item.bytes.assign(text.begin(), text.end());
    } else if (f.array) {
      item.reals = body.DoubleArray();
    } else if (f.size == 8) {
      item.real = body.Double();
    } else if (f.size == 4) {
      item.integer = body.I32();
    } else {
      item.integer = body.U8();
    }
    items_.push_back(std::move(item));
  }
  // Reading errors are asked for once, after the last item, and bytes left over count as a
  // mismatch too. On false, items_ still holds what was read.
  return body.Ok() && body.AtEnd();
}

bool RtdCardArgs::Encode(const std::string& format, BodyWriter& body) const {
  std::vector<FormatItem> fmt;
  // Only the number of items is compared, not their kinds: a value from AddReal under %4 would be
  // written as its untouched integer, 0.
  if (!ParseFormat(format, fmt) || fmt.size() != items_.size()) return false;
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    const FormatItem& f = fmt[i];
    const Item& item = items_[i];
    if (f.array && f.size == 1) {
      // A 32-bit length comes first and includes the zero byte from AddText, so "abc" is sent as
      // length 4 and then 61 62 63 00.
      body.I32(static_cast<std::int32_t>(item.bytes.size()));
      body.Raw(item.bytes.data(), item.bytes.size());
    } else if (f.array) {
      body.DoubleArray(item.reals);
    } else if (f.size == 8) {
      body.Double(item.real);
    } else if (f.size == 4) {
      body.I32(static_cast<std::int32_t>(item.integer));
    } else {
      body.U8(static_cast<std::uint8_t>(item.integer));
    }
  }
  return true;
}

const RtdCardArgs::Item& RtdCardArgs::At(std::size_t i) const {
  // Static, so the returned reference outlives the call.
  static const Item kEmpty;
  return i < items_.size() ? items_[i] : kEmpty;
}

std::int32_t RtdCardArgs::Int(std::size_t i) const { return static_cast<std::int32_t>(At(i).integer); }
bool RtdCardArgs::Flag(std::size_t i) const { return At(i).integer != 0; }
double RtdCardArgs::Real(std::size_t i) const { return At(i).real; }
const std::vector<double>& RtdCardArgs::Reals(std::size_t i) const { return At(i).reals; }

std::string RtdCardArgs::Text(std::size_t i) const {
  const std::vector<std::uint8_t>& b = At(i).bytes;
  std::string s(b.begin(), b.end());
  // Without a zero byte, find gives npos and the whole text is kept.
  return s.substr(0, s.find('\0'));
}

void RtdCardArgs::AddInt(std::int64_t v) {
  Item item;
  item.integer = v;
  items_.push_back(std::move(item));
}

void RtdCardArgs::AddFlag(bool v) { AddInt(v ? 0xFF : 0x00); }

void RtdCardArgs::AddReal(double v) {
  Item item;
  item.real = v;
  items_.push_back(std::move(item));
}

void RtdCardArgs::AddReals(std::vector<double> v) {
  Item item;
  item.reals = std::move(v);
  items_.push_back(std::move(item));
}

void RtdCardArgs::AddText(const std::string& v) {
  Item item;
  item.bytes.assign(v.begin(), v.end());
  item.bytes.push_back(0);
  items_.push_back(std::move(item));
}

}  // namespace emu
