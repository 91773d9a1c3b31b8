// Where the registration program writes: progress lines and the one line of a failure.
#pragma once

#include <string>

namespace registration {

class RegistrationOutput {
 public:
  virtual ~RegistrationOutput() = default;
  virtual void Progress(const std::string& line) = 0;  // with its line feed
  virtual void Failure(const std::string& line) = 0;   // with its line feed
};

}  // namespace registration
