// Big-endian message bodies as the mainframe sees them: a writer that packs
// reply values and a reader that unpacks request arguments. Header-only so the
// card models and the tests share exactly one packing rule.
//
// Items: u8/u16/u32/i32/u64 in network byte order, a double as its 8 IEEE bytes
// (one 64-bit big-endian value), counted arrays as a 32-bit big-endian count
// followed by the elements, and texts as counted byte arrays ("%a1").
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

class BodyWriter {
 public:
  BodyWriter& U8(std::uint8_t v) { bytes_.push_back(v); return *this; }
  BodyWriter& U16(std::uint16_t v) { return Big(v, 2); }
  BodyWriter& U32(std::uint32_t v) { return Big(v, 4); }
  BodyWriter& I32(std::int32_t v) { return Big(static_cast<std::uint32_t>(v), 4); }
  BodyWriter& U64(std::uint64_t v) { return Big(v, 8); }
  BodyWriter& Double(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return U64(bits);
  }
  BodyWriter& Flag(bool v) { return U8(v ? 0xFF : 0x00); }
  BodyWriter& Raw(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
    return *this;
  }
  // "%a1": count, then the bytes, no terminator.
  BodyWriter& Text(std::string_view s) {
    I32(static_cast<std::int32_t>(s.size()));
    return Raw(s.data(), s.size());
  }
  // "%a4"
  BodyWriter& I32Array(const std::vector<std::int32_t>& v) {
    I32(static_cast<std::int32_t>(v.size()));
    for (std::int32_t x : v) I32(x);
    return *this;
  }
  // "%a8"
  BodyWriter& DoubleArray(const std::vector<double>& v) {
    I32(static_cast<std::int32_t>(v.size()));
    for (double x : v) Double(x);
    return *this;
  }

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }
  std::size_t Size() const { return bytes_.size(); }

 private:
  BodyWriter& Big(std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  std::vector<std::uint8_t> bytes_;
};

// Reads items in order. A read past the end yields zero/empty and latches
// Ok() to false, so a handler can read every argument and check once.
class BodyReader {
 public:
  BodyReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  explicit BodyReader(const std::vector<std::uint8_t>& v) : BodyReader(v.data(), v.size()) {}

  std::uint8_t U8() { return static_cast<std::uint8_t>(Big(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Big(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Big(4)); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::uint64_t U64() { return Big(8); }
  double Double() {
    std::uint64_t bits = U64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // A flag byte reads as true when it is not 0.
  bool Flag() { return U8() != 0; }
  std::string Text() {
    std::int32_t n = Count(1);
    std::string s(reinterpret_cast<const char*>(data_ + pos_), static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return s;
  }
  std::vector<std::int32_t> I32Array() {
    std::vector<std::int32_t> v(static_cast<std::size_t>(Count(4)));
    for (auto& x : v) x = I32();
    return v;
  }
  std::vector<double> DoubleArray() {
    std::vector<double> v(static_cast<std::size_t>(Count(8)));
    for (auto& x : v) x = Double();
    return v;
  }

  bool Ok() const { return ok_; }
  std::size_t Remaining() const { return size_ - pos_; }
  bool AtEnd() const { return pos_ == size_; }

 private:
  std::uint64_t Big(std::size_t n) {
    if (Remaining() < n) {
      ok_ = false;
      pos_ = size_;
      return 0;
    }
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | data_[pos_ + i];
    pos_ += n;
    return v;
  }
  // A count that is negative or larger than what is left is a bad body: it
  // reads as an empty array instead of trusting the peer's number.
  std::int32_t Count(std::size_t elementSize) {
    std::int32_t n = I32();
    if (!ok_) return 0;
    if (n < 0 || static_cast<std::uint64_t>(n) * elementSize > Remaining()) {
      ok_ = false;
      pos_ = size_;
      return 0;
    }
    return n;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace emu
