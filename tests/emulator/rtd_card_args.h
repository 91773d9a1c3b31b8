// The values of one card message body, read and written by the body's argument
// format ("%4 %8", "%4 %a1", ...). The card's operation table states each
// operation's formats once; this class does the byte work for all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/emulator/emu_body.h"

namespace emu {

class RtdCardArgs {
 public:
  // One item of a body. Integers (%1, %4) use `integer`, doubles (%8) `real`,
  // byte arrays (%a1) `bytes`, double arrays (%a8) `reals`.
  struct Item {
    std::int64_t integer = 0;
    double real = 0.0;
    std::vector<std::uint8_t> bytes;
    std::vector<double> reals;
  };

  // Reads a body by a format made of %1, %4, %8, %a1 and %a8 items. False when
  // the body does not hold exactly the items of the format.
  bool Decode(const std::string& format, BodyReader& body);
  // Appends the items by the format; false when the items do not fit it.
  bool Encode(const std::string& format, BodyWriter& body) const;

  std::int32_t Int(std::size_t i) const;
  bool Flag(std::size_t i) const;  // a flag byte reads true when not 0
  double Real(std::size_t i) const;
  const std::vector<double>& Reals(std::size_t i) const;
  std::string Text(std::size_t i) const;  // up to the first zero byte

  void AddInt(std::int64_t v);
  void AddFlag(bool v);  // 0xFF or 0x00
  void AddReal(double v);
  void AddReals(std::vector<double> v);
  void AddText(const std::string& v);  // sent with its terminating zero byte

  std::size_t Count() const { return items_.size(); }

 private:
  const Item& At(std::size_t i) const;
  std::vector<Item> items_;
};

}  // namespace emu
