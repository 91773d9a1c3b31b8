// Where the registration program writes: progress lines, a warning line for each part of
// an uninstall it could not do, and the one line of a failure.
#pragma once

#include <string>

namespace registration {

class RegistrationOutput {
 public:
  virtual ~RegistrationOutput() = default;
  virtual void Progress(const std::string& line) = 0;  // with its line feed
  virtual void Warning(const std::string& line) = 0;   // with its line feed
  virtual void Failure(const std::string& line) = 0;   // with its line feed
};

}  // namespace registration
