// The five argument texts that fill a status message's placeholders, in order.
#pragma once

#include <array>
#include <cstddef>
#include <string>

class ErrorArguments {
 public:
  static constexpr std::size_t kCount = 5;

  ErrorArguments() = default;
  ErrorArguments(std::string a1, std::string a2 = {}, std::string a3 = {}, std::string a4 = {},
                 std::string a5 = {});
  ErrorArguments(const ErrorArguments& other);
  ErrorArguments& operator=(const ErrorArguments& other);

  // Empties all five texts.
  void Clear();

  // Argument i + 1 (i from 0 to 4); an index past the last throws std::out_of_range.
  const std::string& operator[](std::size_t i) const { return texts_.at(i); }
  std::string& operator[](std::size_t i) { return texts_.at(i); }

  bool operator==(const ErrorArguments& other) const { return texts_ == other.texts_; }
  bool operator!=(const ErrorArguments& other) const { return texts_ != other.texts_; }

 private:
  std::array<std::string, kCount> texts_;
};
