// Texts for HRESULTs: "0x8004xxxx text" with the failing object's IErrorInfo text where it
// set one, else the system's.
#pragma once
#include <windows.h>
#include <string>

namespace qorb_setup {

std::wstring hresult_text(HRESULT hr);

}  // namespace qorb_setup
