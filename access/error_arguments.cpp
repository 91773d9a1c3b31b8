/*
 * Moves the five constructor texts into one fixed array, so omitted ones stay as empty strings;
 * since only copy operations are declared, a std::move of a whole object copies it.
 */
#include "access/error_arguments.h"

#include <utility>

ErrorArguments::ErrorArguments(std::string a1, std::string a2, std::string a3, std::string a4,
                               std::string a5)
    : texts_{std::move(a1), std::move(a2), std::move(a3), std::move(a4), std::move(a5)} {}

ErrorArguments::ErrorArguments(const ErrorArguments& other) : texts_(other.texts_) {}

ErrorArguments& ErrorArguments::operator=(const ErrorArguments& other) {
  if (this != &other) texts_ = other.texts_;
  return *this;
}

void ErrorArguments::Clear() {
  for (auto& text : texts_) text.clear();
}
