// A COM call of the registration program that failed, with the text its callee or the
// system gave; the step that made the call turns it into a RegistrationFailure.
#pragma once

#include <windows.h>

#include <string>

namespace registration {

struct ComCallError {
  HRESULT hr;
  std::string text;
};

// The calling thread's error information (taken, so it is not read twice), else the
// system's text for hr; UTF-8. Empty when neither has one.
std::string ErrorTextOf(HRESULT hr);

// Throws ComCallError{hr, ErrorTextOf(hr)} when hr is a failure.
void ThrowIfFailed(HRESULT hr);

// Narrow (UTF-8) form of a wide text, for the program's output.
std::string Utf8(const std::wstring& text);

}  // namespace registration
