#include "framework/portable/trace_type_names.h"

namespace {

struct TypeName {
  unsigned short type;
  const char* name;
};

// VARIANT type numbers of the platform's automation types.
constexpr TypeName kTypeNames[] = {
    {2, "Int16"},      // VT_I2
    {3, "Int32"},      // VT_I4
    {22, "Int32"},     // VT_INT
    {4, "Single"},     // VT_R4
    {5, "Double"},     // VT_R8
    {8, "String"},     // VT_BSTR
    {9, "IDispatch"},  // VT_DISPATCH
    {11, "Boolean"},   // VT_BOOL
    {12, "VARIANT"},   // VT_VARIANT
    {13, "IUnknown"},  // VT_UNKNOWN
    {16, "Char"},      // VT_I1
    {17, "Byte"},      // VT_UI1
    {18, "UInt16"},    // VT_UI2
    {19, "UInt32"},    // VT_UI4
    {20, "Int64"},     // VT_I8
    {21, "UInt64"},    // VT_UI8
};

}  // namespace

const char* TraceTypeName(unsigned short variantType) {
  for (const TypeName& entry : kTypeNames) {
    if (entry.type == variantType) return entry.name;
  }
  return "(unknown)";
}

std::string TraceArrayTypeName(unsigned short elementType) {
  return std::string(TraceTypeName(elementType)) + "[]";
}
