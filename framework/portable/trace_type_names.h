// The "DataType" names of the trace file, by VARIANT type number (the type without its
// by-reference and array flags).
#pragma once

#include <string>

// "Int32" for VT_I4 and VT_INT, "Double" for VT_R8 and so on; "(unknown)" for any type
// without a name, VT_EMPTY and VT_NULL included.
const char* TraceTypeName(unsigned short variantType);
// The element type's name followed by "[]".
std::string TraceArrayTypeName(unsigned short elementType);
