// The component category under which trace listeners register. A listener is a COM class
// whose objects offer IDispatch with a method "OnTraceEvent" taking the process id (VT_UI4),
// the trace base name (VT_BSTR), the event kind (VT_I4, always 1) and the XML text of one
// completed top-level method record (VT_BSTR). Fixed once; never change it.
#pragma once

#include <windows.h>

// {7199B80B-B70A-47EB-A282-B8A20C3E8A34}
inline constexpr GUID kTraceListenerCategory = {
    0x7199b80b, 0xb70a, 0x47eb, {0xa2, 0x82, 0xb8, 0xa2, 0x0c, 0x3e, 0x8a, 0x34}};
