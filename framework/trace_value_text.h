// The "Value" text of a traced VARIANT; a by-reference VARIANT is read through its pointer
// and printed like the plain type. Texts are UTF-8 (strings converted from UTF-16 directly).
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

std::string TraceValueText(const VARIANT& value);
