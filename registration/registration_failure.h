// A step of the registration program that failed: its exit code, what failed, the HRESULT
// and the text the system or the server gave for it.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

#include "registration/portable/exit_code.h"

namespace registration {

class RegistrationFailure : public std::runtime_error {
 public:
  RegistrationFailure(ExitCode code, const std::string& what, HRESULT hr, const std::string& text)
      : std::runtime_error(what), code_(code), hr_(hr), text_(text) {}
  ExitCode Code() const { return code_; }
  HRESULT Result() const { return hr_; }
  const std::string& Text() const { return text_; }

 private:
  ExitCode code_;
  HRESULT hr_;
  std::string text_;
};

}  // namespace registration
