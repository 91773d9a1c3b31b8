/*
 * Captures one method parameter when it is constructed and later writes it as attributes of the
 * trace record. The constructors store the value, a pointer to the caller's variable or an array
 * pointer, and set the direction and flags that WriteParameter branches on. Plain values go out
 * through WriteValueAndType and arrays through WriteArray, which can add one child element per
 * array entry. Referenced variables and arrays stay the caller's and must live until the record is
 * written.
 */
#include "framework/trace_parameter.h"

#include <cstdio>
#include <new>

#include "framework/portable/trace_type_names.h"
#include "framework/trace_value_text.h"
#include "framework/trace_writer.h"
#include "platform/com_support/com_variant.h"

namespace {

constexpr char kNotSet[] = "(not set)";
// Indexed by Direction, so the order must match the enumeration.
const char* const kDirectionNames[] = {"In", "Out", "InOut"};

void WriteValueAndType(CTraceWriter& writer, const std::string& value, VARTYPE type) {
  writer.WriteAttribute("Value", value);
  // The mask strips the by-reference flag, so VT_R8 | VT_BYREF is looked up as 5 and written as
  // "Double".
  writer.WriteAttribute("DataType", TraceTypeName(type & VT_TYPEMASK));
}

// Reads element `index` of a one-dimensional array into `element` as its own type; false
// when the array rejects the index or holds a type that is not read element by element.
bool ReadElement(SAFEARRAY* array, VARTYPE type, LONG index, ComVariant* element) {
  VARIANT* v = element->Get();
  if (type == VT_VARIANT) {
    // An element of this kind is a whole VARIANT with its own type, so it is copied over the
    // target and not into its value field.
    return array->cbElements == sizeof(VARIANT) && SUCCEEDED(SafeArrayGetElement(array, &index, v));
  }
  switch (type) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT:
    case VT_UINT: case VT_I8: case VT_UI8: case VT_R4: case VT_R8: case VT_BOOL: case VT_BSTR:
    case VT_UNKNOWN: case VT_DISPATCH:
      break;
    default:
      return false;
  }
  // The element is copied into the VARIANT's value field, which holds at most 8 bytes.
  if (array->cbElements == 0 || array->cbElements > sizeof(LONGLONG)) return false;
  if (FAILED(SafeArrayGetElement(array, &index, &V_I8(v)))) return false;
  // Set only after the copy succeeded, so a failed read leaves no VARIANT claiming a value it
  // lacks.
  V_VT(v) = type;
  return true;
}

void WriteArray(CTraceWriter& writer, SAFEARRAY* array) {
  if (array == nullptr) {
    writer.WriteAttribute("NumDims", "0");
    return;
  }
  const UINT dims = SafeArrayGetDim(array);
  writer.WriteAttribute("NumDims", std::to_string(dims));
  std::string sizes;
  for (UINT i = 0; i < dims; ++i) {
    if (i) sizes += ',';
    // The descriptor keeps its bounds with the right-most dimension first, so a 2 by 3 array is
    // written as "3,2".
    sizes += std::to_string(array->rgsabound[i].cElements);
  }
  writer.WriteAttribute("DimSizes", sizes);
  VARTYPE type = VT_EMPTY;
  // Without an element type the record ends with the dimensions already written.
  if (FAILED(SafeArrayGetVartype(array, &type))) return;
  writer.WriteAttribute("DataType", TraceArrayTypeName(type));
  if (dims != 1 || !writer.GetTraceArray()) return;
  // 64 bits hold the unsigned element count without turning negative. With 5 elements and a
  // maximum of 3, indexes 0 to 2 are written.
  const std::int64_t count = array->rgsabound[0].cElements;
  const std::int64_t most = writer.GetTraceArraySizeMax();
  // The lower bound is not applied: an index the array rejects ends the list.
  for (LONG index = 0; index < count && index < most; ++index) {
    // Declared inside the loop so that each element's copy is finished with before the next is
    // read.
    ComVariant element;
    if (!ReadElement(array, type, index, &element)) break;
    writer.BeginElement("Element", true);
    WriteValueAndType(writer, TraceValueText(*element.Get()), type);
    writer.EndElement(true);
  }
}

}  // namespace

CTraceParameter::CTraceParameter(const char* name, VARIANT_BOOL value) : name_(name) {
  V_VT(&value_) = VT_BOOL;
  V_BOOL(&value_) = value;
}

// Only the pointer is stored, and VT_BYREF marks it as borrowed for the destructor. The variable
// is read at writing time, when the method has filled it.
CTraceParameter::CTraceParameter(const char* name, VARIANT_BOOL* value) : name_(name), direction_(kOut) {
  V_VT(&value_) = VT_BOOL | VT_BYREF;
  V_BOOLREF(&value_) = value;
}

CTraceParameter::CTraceParameter(const char* name, LONG value) : name_(name) {
  V_VT(&value_) = VT_I4;
  V_I4(&value_) = value;
}

CTraceParameter::CTraceParameter(const char* name, LONG* value) : name_(name), direction_(kOut) {
  V_VT(&value_) = VT_I4 | VT_BYREF;
  V_I4REF(&value_) = value;
}

CTraceParameter::CTraceParameter(const char* name, double value) : name_(name) {
  V_VT(&value_) = VT_R8;
  V_R8(&value_) = value;
}

CTraceParameter::CTraceParameter(const char* name, double* value) : name_(name), direction_(kOut) {
  V_VT(&value_) = VT_R8 | VT_BYREF;
  V_R8REF(&value_) = value;
}

CTraceParameter::CTraceParameter(const char* name, BSTR value) : name_(name) {
  // Copying by SysStringLen keeps embedded nulls, and a null BSTR stays null instead of becoming
  // an empty string.
  BSTR copy = value ? SysAllocStringLen(value, SysStringLen(value)) : nullptr;
  if (value && !copy) throw std::bad_alloc();
  V_VT(&value_) = VT_BSTR;
  V_BSTR(&value_) = copy;
}

CTraceParameter::CTraceParameter(const char* name, BSTR* value) : name_(name), direction_(kOut) {
  V_VT(&value_) = VT_BSTR | VT_BYREF;
  V_BSTRREF(&value_) = value;
}

// The array is neither copied nor destroyed here, and value_ stays empty.
CTraceParameter::CTraceParameter(const char* name, SAFEARRAY* array)
    : name_(name), array_(array), isArray_(true) {}

// Keeping the address of the caller's pointer lets the exit record show an array that the method
// allocated or replaced; array_ holds the one present at entry.
CTraceParameter::CTraceParameter(const char* name, SAFEARRAY** array)
    : name_(name), array_(array ? *array : nullptr), arrayReference_(array), direction_(kInOut),
      isArray_(true) {}

// No parameter takes the password, so a caller has no way to pass it in.
CTraceParameter::CTraceParameter(const char* name) : name_(name), password_(true) {}

CTraceParameter::~CTraceParameter() {
  // By-reference values do not own what they point at.
  if (!(V_VT(&value_) & VT_BYREF)) VariantClear(&value_);
}

HRESULT CTraceParameter::WriteParameter(CTraceWriter& writer, bool outputsSet) const {
  writer.WriteAttribute("Name", name_ ? name_ : "");
  // Guards the index into kDirectionNames.
  const bool known = direction_ >= kIn && direction_ <= kInOut;
  writer.WriteAttribute("Direction", known ? kDirectionNames[direction_] : "");
  if (!known) return E_UNEXPECTED;
  if (password_) {
    // The password itself was never kept: nothing of it can reach the file or a listener.
    writer.WriteAttribute("Value", kPasswordMask);
    writer.WriteAttribute("DataType", "Int32");
    return S_OK;
  }
  if (isArray_) {
    WriteArray(writer, arrayReference_ ? *arrayReference_ : array_);
    return S_OK;
  }
  // After a failed call the caller's variable may be uninitialized, and a BSTR read from it could
  // be a wild pointer. In/out arrays are handled above and do not depend on outputsSet.
  if (direction_ == kOut && !outputsSet) {
    WriteValueAndType(writer, kNotSet, V_VT(&value_));
    return S_OK;
  }
  WriteValueAndType(writer, TraceValueText(value_), V_VT(&value_));
  return S_OK;
}
