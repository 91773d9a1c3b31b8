// Runs one step of the registration program: a ComCallError it raises becomes the
// program's failure with the step's exit code and its description of what failed.
#pragma once

#include <string>
#include <utility>

#include "registration/com_call_error.h"
#include "registration/registration_failure.h"

namespace registration {

template <class F>
auto RunStep(ExitCode code, const std::string& what, F&& step) -> decltype(step()) {
  try {
    return step();
  } catch (const ComCallError& error) {
    throw RegistrationFailure(code, what, error.hr, error.text);
  }
}

}  // namespace registration
