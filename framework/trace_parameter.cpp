#include "framework/trace_parameter.h"

#include <cstdio>
#include <new>

#include "framework/portable/trace_type_names.h"
#include "framework/trace_value_text.h"
#include "framework/trace_writer.h"
#include "platform/com_support/com_variant.h"

namespace {

// Blocks of freed records, kept per thread for the next records made on it: a fiber-local
// slot (released with its blocks when the thread ends) costs far less than a heap call.
struct RecordBlocks {
  static constexpr int kMost = 32;
  void* blocks[kMost];
  int count = 0;
};

void WINAPI ReleaseRecordBlocks(void* data) {
  RecordBlocks* cache = static_cast<RecordBlocks*>(data);
  if (cache == nullptr) return;
  for (int i = 0; i < cache->count; ++i) ::operator delete(cache->blocks[i]);
  delete cache;
}

// The slot, taken once for the process and given back (with every thread's blocks) when
// the library is unloaded: a slot left behind would have the system call into unloaded
// code when a thread that used it ends.
class RecordBlocksSlotOwner {
 public:
  RecordBlocksSlotOwner() : index_(FlsAlloc(&ReleaseRecordBlocks)) {}
  RecordBlocksSlotOwner(const RecordBlocksSlotOwner&) = delete;
  RecordBlocksSlotOwner& operator=(const RecordBlocksSlotOwner&) = delete;
  ~RecordBlocksSlotOwner() {
    if (index_ != FLS_OUT_OF_INDEXES) FlsFree(index_);
    index_ = FLS_OUT_OF_INDEXES;
  }
  DWORD index() const { return index_; }

 private:
  DWORD index_;
};

// The slot index; FLS_OUT_OF_INDEXES: no cache at all.
DWORD RecordBlocksSlot() {
  static RecordBlocksSlotOwner slot;
  return slot.index();
}

// The calling thread's cache; made on first use (null when it cannot be).
RecordBlocks* ThisThreadsBlocks() {
  const DWORD slot = RecordBlocksSlot();
  if (slot == FLS_OUT_OF_INDEXES) return nullptr;
  RecordBlocks* cache = static_cast<RecordBlocks*>(FlsGetValue(slot));
  if (cache == nullptr) {
    cache = new (std::nothrow) RecordBlocks;
    if (cache != nullptr && !FlsSetValue(slot, cache)) {
      delete cache;
      cache = nullptr;
    }
  }
  return cache;
}

constexpr char kNotSet[] = "(not set)";
const char* const kDirectionNames[] = {"In", "Out", "InOut"};

void WriteValueAndType(CTraceWriter& writer, const std::string& value, VARTYPE type) {
  writer.WriteAttribute("Value", value);
  writer.WriteAttribute("DataType", TraceTypeName(type & VT_TYPEMASK));
}

// Reads element `index` of a one-dimensional array into `element` as its own type; false
// when the array rejects the index or holds a type that is not read element by element.
bool ReadElement(SAFEARRAY* array, VARTYPE type, LONG index, ComVariant* element) {
  VARIANT* v = element->Get();
  if (type == VT_VARIANT) {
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
    sizes += std::to_string(array->rgsabound[i].cElements);
  }
  writer.WriteAttribute("DimSizes", sizes);
  VARTYPE type = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(array, &type))) return;
  writer.WriteAttribute("DataType", TraceArrayTypeName(type));
  if (dims != 1 || !writer.GetTraceArray()) return;
  const std::int64_t count = array->rgsabound[0].cElements;
  const std::int64_t most = writer.GetTraceArraySizeMax();
  // The lower bound is not applied: an index the array rejects ends the list.
  for (LONG index = 0; index < count && index < most; ++index) {
    ComVariant element;
    if (!ReadElement(array, type, index, &element)) break;
    writer.BeginElement("Element", true);
    WriteValueAndType(writer, TraceValueText(*element.Get()), type);
    writer.EndElement(true);
  }
}

}  // namespace

void* CTraceParameter::operator new(std::size_t size) {
  if (size == sizeof(CTraceParameter)) {
    RecordBlocks* cache = ThisThreadsBlocks();
    if (cache != nullptr && cache->count > 0) return cache->blocks[--cache->count];
  }
  return ::operator new(size);
}

void CTraceParameter::operator delete(void* block, std::size_t size) {
  if (block == nullptr) return;
  if (size == sizeof(CTraceParameter)) {
    RecordBlocks* cache = ThisThreadsBlocks();
    if (cache != nullptr && cache->count < RecordBlocks::kMost) {
      cache->blocks[cache->count++] = block;
      return;
    }
  }
  ::operator delete(block);
}

CTraceParameter::CTraceParameter(const char* name, VARIANT_BOOL value) : name_(name) {
  V_VT(&value_) = VT_BOOL;
  V_BOOL(&value_) = value;
}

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
  BSTR copy = value ? SysAllocStringLen(value, SysStringLen(value)) : nullptr;
  if (value && !copy) throw std::bad_alloc();
  V_VT(&value_) = VT_BSTR;
  V_BSTR(&value_) = copy;
}

CTraceParameter::CTraceParameter(const char* name, BSTR* value) : name_(name), direction_(kOut) {
  V_VT(&value_) = VT_BSTR | VT_BYREF;
  V_BSTRREF(&value_) = value;
}

CTraceParameter::CTraceParameter(const char* name, SAFEARRAY* array)
    : name_(name), array_(array), isArray_(true) {}

CTraceParameter::CTraceParameter(const char* name, SAFEARRAY** array)
    : name_(name), array_(array ? *array : nullptr), arrayReference_(array), direction_(kInOut),
      isArray_(true) {}

CTraceParameter::CTraceParameter(const char* name) : name_(name), password_(true) {}

CTraceParameter::~CTraceParameter() {
  // By-reference values do not own what they point at.
  if (!(V_VT(&value_) & VT_BYREF)) VariantClear(&value_);
}

HRESULT CTraceParameter::WriteParameter(CTraceWriter& writer, bool outputsSet) const {
  writer.WriteAttribute("Name", name_ ? name_ : "");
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
  if (direction_ == kOut && !outputsSet) {
    WriteValueAndType(writer, kNotSet, V_VT(&value_));
    return S_OK;
  }
  WriteValueAndType(writer, TraceValueText(value_), V_VT(&value_));
  return S_OK;
}
