// The node's message-based I/O helpers: each hands its work to the session's I/O object
// (GetIO), adding the fixed arguments (the default time-out -2, end flag true). The first
// failing step ends the helper with its result. This driver has no I/O object, so every
// helper ends with GetIO's failure and calls nothing else.
#include "framework/node.h"

#include <oleauto.h>

namespace {

// Named here so that the lambdas and templates below share one default; helpers that take a
// time-out parameter pass the caller's value on instead, at least for their last step.
constexpr std::int32_t kDefault = CNode::kIoDefaultTimeout;

// The result is a reference, so the fallback must be a static object: a temporary would be gone
// before the caller used it. With a non-empty list the reference points into the vector and holds
// only while the vector is unchanged.
const std::string& FirstOf(const std::vector<std::string>& formats) {
  static const std::string empty;
  return formats.empty() ? empty : formats.front();
}

// Runs work with the node's I/O object; GetIO's failure when there is none.
template <class Work>
HRESULT WithIo(CNode& node, Work work) {
  // The pointer is used only during this call and is not released here. The work runs before
  // WithIo returns, which is why the lambdas may capture their caller's locals and parameters by
  // reference.
  IInstrumentIO* io = nullptr;
  const HRESULT hr = node.GetIO(&io);
  if (FAILED(hr)) return hr;
  // A success code with no object is turned into a failure, because the work receives a reference
  // and must never be handed a null one.
  if (io == nullptr) return E_UNEXPECTED;
  return work(*io);
}

// The element code of an array read; -1 for a type the form does not read.
std::int32_t ElementCode(VARTYPE type, bool textAllowed) {
  // The comparison is with the whole VARTYPE, so a type that carries VT_ARRAY or VT_BYREF as well
  // falls to -1. VT_R8 gives 5, for example, while VT_ARRAY | VT_R8 is refused. Callers turn a
  // negative code into E_INVALIDARG.
  switch (type) {
    case VT_UI1: return 0;
    case VT_I2: return 1;
    case VT_I4: return 2;
    case VT_R4: return 4;
    case VT_R8: return 5;
    case VT_BSTR: return textAllowed ? 6 : -1;
    default: return -1;
  }
}

// The SAFEARRAY a VARIANT holds, directly or by reference; null when it holds none.
SAFEARRAY* ArrayOf(const VARIANT& value) {
  // VT_ARRAY and VT_BYREF are flag bits on top of the element type: an array of doubles is 0x2005
  // directly and 0x6005 by reference. By reference the VARIANT holds a pointer to the array
  // pointer, so that outer pointer is tested before it is followed. The array stays the VARIANT's
  // property; the caller must not destroy it.
  if (!(V_VT(&value) & VT_ARRAY)) return nullptr;
  if (V_VT(&value) & VT_BYREF) return V_ARRAYREF(&value) ? *V_ARRAYREF(&value) : nullptr;
  return V_ARRAY(&value);
}

// A formatted write of the form, then a flush, both with the time-out.
HRESULT WriteAndFlush(IInstrumentIO& io, IoForm form, const std::string& format, const IoArgumentList& arguments,
                      std::int32_t timeout) {
  // The flush is reached only after a successful write, so a failed write returns its own code.
  // Each of the two steps gets the full time-out, so together they may take up to twice as long.
  HRESULT hr = io.FormattedWrite(form, format, arguments, timeout);
  if (FAILED(hr)) return hr;
  return io.Flush(true, timeout);
}

// Writes the command format as a query, then reads a number of the output's type.
template <class T>
HRESULT QueryNumber(CNode& node, const std::string& command, T* value, std::int32_t timeout) {
  return WithIo(node, [&](IInstrumentIO& io) {
    // The query is written with the default time-out; the caller's time-out applies to the read
    // alone. After a failed write nothing is read, and *value is not touched here.
    const HRESULT hr = io.WriteText(IoForm::kQuery, command, true, kDefault);
    return FAILED(hr) ? hr : io.ReadNumber(value, true, timeout);
  });
}

// A formatted query of the format, then a number read of the output's type.
template <class T>
HRESULT QueryfNumber(CNode& node, const std::string& format, T* value, const IoArgumentList& arguments) {
  return WithIo(node, [&](IInstrumentIO& io) {
    // Unlike QueryNumber this has no time-out parameter: write, flush and read all use the
    // default. The arguments serve the write only, and the type of the output pointer selects
    // which ReadNumber is called.
    const HRESULT hr = WriteAndFlush(io, IoForm::kQuery, format, arguments, kDefault);
    return FAILED(hr) ? hr : io.ReadNumber(value, true, kDefault);
  });
}

// T selects the I/O object's WriteNumber overload, so callers must pass a value that already has
// the width to be sent.
template <class T>
HRESULT WriteNumber(CNode& node, T value, bool end, std::int32_t timeout) {
  return WithIo(node, [&](IInstrumentIO& io) { return io.WriteNumber(value, end, timeout); });
}

// The counterpart of WriteNumber: here the pointer's type selects the overload, and a null pointer
// is passed on unchecked.
template <class T>
HRESULT ReadNumber(CNode& node, T* value, bool end, std::int32_t timeout) {
  return WithIo(node, [&](IInstrumentIO& io) { return io.ReadNumber(value, end, timeout); });
}

// An array read of either form into a new SAFEARRAY that the output VARIANT then holds.
template <class Read>
HRESULT ReadArrayVariant(CNode& node, VARTYPE type, bool textAllowed, VARIANT* values, Read read) {
  // The type is checked before the I/O object is fetched, so an unsupported type gives
  // E_INVALIDARG without any traffic, even on a node that has no I/O object.
  const std::int32_t code = ElementCode(type, textAllowed);
  if (code < 0) return E_INVALIDARG;
  return WithIo(node, [&](IInstrumentIO& io) {
    SAFEARRAY* array = nullptr;
    // The read callback supplies the form (A or B) and its extra arguments; code and the array
    // pointer come from here. On failure the VARIANT is left as it was.
    const HRESULT hr = read(io, code, &array);
    if (FAILED(hr)) return hr;
    // A null output is noticed only after the read has taken place. The new array then has no
    // owner, so it is destroyed here before E_POINTER is returned.
    if (values == nullptr) {
      if (array) SafeArrayDestroy(array);
      return E_POINTER;
    }
    // VariantInit releases nothing, so the caller must pass a VARIANT that owns no string, array
    // or object; its old content is simply overwritten.
    VariantInit(values);
    // The result type is the array flag plus the element type: VT_R8 (5) becomes 0x2005. The cast
    // is needed because the | works in int.
    V_VT(values) = static_cast<VARTYPE>(VT_ARRAY | type);
    // From here on the VARIANT owns the array, and the caller frees it with VariantClear.
    V_ARRAY(values) = array;
    return hr;
  });
}

}  // namespace

// The poller, reporter and formatter are passed through as they come, with no null check here.
HRESULT CNode::IoOpen(const std::string& resource, IInstrErrorPoller* poller, IErrorReporter* reporter,
                      IEnumFormatter* formatter) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.Open(resource, poller, reporter, formatter); });
}

HRESULT CNode::IoClose() {
  return WithIo(*this, [](IInstrumentIO& io) { return io.Close(); });
}

// Formats the arguments with the node's first command format; further entries of commandFormats
// are not looked at. The unnamed integer has no effect, and both steps use the default time-out.
HRESULT CNode::WriteCommandFormatted(std::int32_t, const IoArgumentList& arguments) {
  return WithIo(*this, [&](IInstrumentIO& io) {
    return WriteAndFlush(io, IoForm::kCommand, FirstOf(commandFormats), arguments, kDefault);
  });
}

// Hands the first command format over as plain text, with no arguments and no separate flush. With
// an empty format list the text is an empty string, and the write still takes place.
HRESULT CNode::WriteCommandText() {
  return WithIo(*this, [&](IInstrumentIO& io) {
    return io.WriteText(IoForm::kCommand, FirstOf(commandFormats), true, kDefault);
  });
}

// Same steps as WriteCommandFormatted but in the query form. It only sends: the response has to be
// fetched by a later read call.
HRESULT CNode::WriteQueryFormatted(std::int32_t, const IoArgumentList& arguments) {
  return WithIo(*this, [&](IInstrumentIO& io) {
    return WriteAndFlush(io, IoForm::kQuery, FirstOf(commandFormats), arguments, kDefault);
  });
}

// Sends the query without reading. QueryString and QueryResponse do the same write and then read
// as well.
HRESULT CNode::WriteQueryText() {
  return WithIo(*this, [&](IInstrumentIO& io) {
    return io.WriteText(IoForm::kQuery, FirstOf(commandFormats), true, kDefault);
  });
}

HRESULT CNode::QueryFormatted(std::int32_t timeout, const IoArgumentList& arguments) {
  return WithIo(*this, [&](IInstrumentIO& io) {
    // The caller's time-out covers all three steps here: write, flush and read. The same argument
    // list goes to the write and to the read, so it must hold what the command format consumes as
    // well as what the response format fills, in the order the I/O object expects.
    const HRESULT hr = WriteAndFlush(io, IoForm::kQuery, FirstOf(commandFormats), arguments, timeout);
    return FAILED(hr) ? hr : io.FormattedRead(FirstOf(responseFormats), arguments, timeout);
  });
}

HRESULT CNode::IoClear() {
  return WithIo(*this, [](IInstrumentIO& io) { return io.Clear(); });
}

HRESULT CNode::IoReadStatusByte(std::int32_t* status) {
  return WithIo(*this, [&](IInstrumentIO& io) {
    // The I/O object delivers 16 bits while the caller's variable has 32. A value with the top bit
    // set therefore turns negative: 0x0050 arrives as 80, but 0xFFFF as -1.
    std::int16_t value = 0;
    const HRESULT hr = io.ReadStatusByte(&value);
    if (SUCCEEDED(hr)) {
      // The null check comes after the read, so the status has already been fetched when E_POINTER
      // is returned. If the read itself fails, its code is returned instead, whatever the pointer
      // is.
      if (status == nullptr) return E_POINTER;
      *status = value;  // sign-extended
    }
    return hr;
  });
}

HRESULT CNode::IoSetInteger(std::int32_t value) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.SetInteger(value); });
}

HRESULT CNode::IoGetInteger(std::int32_t* value) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.GetInteger(value); });
}

HRESULT CNode::QueryResponse(VARIANT* response, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) {
    // The write has the default time-out and the caller's applies to the read, as in QueryNumber.
    const HRESULT hr = io.WriteText(IoForm::kQuery, FirstOf(commandFormats), true, kDefault);
    return FAILED(hr) ? hr : io.ReadResponse(response, timeout);
  });
}

// The unnamed integer is not passed on, so it does not limit the length of the text. The node's
// first command format is the query; ReadBool relies on this to send its question.
HRESULT CNode::QueryString(std::string* text, std::int32_t, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) {
    const HRESULT hr = io.WriteText(IoForm::kQuery, FirstOf(commandFormats), true, kDefault);
    return FAILED(hr) ? hr : io.ReadText(text, timeout);
  });
}

// In this and the next four methods the output pointer's type is what decides the number type
// read; the command text is the same for all of them.
HRESULT CNode::QueryByte(std::uint8_t* value, std::int32_t timeout) {
  return QueryNumber(*this, FirstOf(commandFormats), value, timeout);
}
HRESULT CNode::QueryInt16(std::int16_t* value, std::int32_t timeout) {
  return QueryNumber(*this, FirstOf(commandFormats), value, timeout);
}
HRESULT CNode::QueryInt32(std::int32_t* value, std::int32_t timeout) {
  return QueryNumber(*this, FirstOf(commandFormats), value, timeout);
}
HRESULT CNode::QuerySingle(float* value, std::int32_t timeout) {
  return QueryNumber(*this, FirstOf(commandFormats), value, timeout);
}
HRESULT CNode::QueryDouble(double* value, std::int32_t timeout) {
  return QueryNumber(*this, FirstOf(commandFormats), value, timeout);
}

// The output is set to VARIANT_FALSE first because ReadBool writes it only on success: after a
// failure the caller sees false, not an old value. The query itself is sent inside ReadBool,
// through QueryString.
HRESULT CNode::QueryBool(VARIANT_BOOL* value, std::int32_t timeout) {
  if (value == nullptr) return E_POINTER;
  *value = VARIANT_FALSE;
  return ReadBool(value, timeout);
}

// Takes its format from the caller, not from commandFormats, and otherwise does what
// WriteCommandFormatted does. PrintfQuery is the same in the query form.
HRESULT CNode::Printf(const std::string& format, const IoArgumentList& arguments) {
  return WithIo(*this, [&](IInstrumentIO& io) {
    return WriteAndFlush(io, IoForm::kCommand, format, arguments, kDefault);
  });
}

HRESULT CNode::PrintfQuery(const std::string& format, const IoArgumentList& arguments) {
  return WithIo(*this, [&](IInstrumentIO& io) {
    return WriteAndFlush(io, IoForm::kQuery, format, arguments, kDefault);
  });
}

HRESULT CNode::TransferCountedString(const std::string& text, std::int32_t second, std::int32_t* count,
                                     std::int32_t third) {
  return WithIo(*this, [&](IInstrumentIO& io) {
    const std::string copy = text;
    // The order of the arguments changes on the way: third goes before count, and second comes
    // last. The format is fixed, so the caller's text is passed as data and is not the format.
    return io.CountedText(copy, "%#$Cs", third, count, second);
  });
}

// This and the next four methods make a single QueryNumber call on the I/O object instead of a
// separate write and read, so the time-out goes to the whole exchange. The command comes from the
// caller and commandFormats is not used.
HRESULT CNode::QueryByteValue(const std::string& command, std::uint8_t* value, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.QueryNumber(command, value, true, timeout); });
}
HRESULT CNode::QueryInt16Value(const std::string& command, std::int16_t* value, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.QueryNumber(command, value, true, timeout); });
}
HRESULT CNode::QueryInt32Value(const std::string& command, std::int32_t* value, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.QueryNumber(command, value, true, timeout); });
}
HRESULT CNode::QuerySingleValue(const std::string& command, float* value, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.QueryNumber(command, value, true, timeout); });
}
HRESULT CNode::QueryDoubleValue(const std::string& command, double* value, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.QueryNumber(command, value, true, timeout); });
}

// The integer is ignored as in QueryString. There is no time-out parameter, so the write, the
// flush and the text read each use the default.
HRESULT CNode::QueryfString(const std::string& format, std::string* text, std::int32_t,
                            const IoArgumentList& arguments) {
  return WithIo(*this, [&](IInstrumentIO& io) {
    const HRESULT hr = WriteAndFlush(io, IoForm::kQuery, format, arguments, kDefault);
    return FAILED(hr) ? hr : io.ReadText(text, kDefault);
  });
}

// The Queryf number methods differ only in the pointer type, which QueryfNumber uses to select the
// read.
HRESULT CNode::QueryfByte(const std::string& format, std::uint8_t* value, const IoArgumentList& arguments) {
  return QueryfNumber(*this, format, value, arguments);
}
HRESULT CNode::QueryfInt16(const std::string& format, std::int16_t* value, const IoArgumentList& arguments) {
  return QueryfNumber(*this, format, value, arguments);
}
HRESULT CNode::QueryfInt32(const std::string& format, std::int32_t* value, const IoArgumentList& arguments) {
  return QueryfNumber(*this, format, value, arguments);
}
HRESULT CNode::QueryfSingle(const std::string& format, float* value, const IoArgumentList& arguments) {
  return QueryfNumber(*this, format, value, arguments);
}
HRESULT CNode::QueryfDouble(const std::string& format, double* value, const IoArgumentList& arguments) {
  return QueryfNumber(*this, format, value, arguments);
}

// The transfer methods pass data and count on unchecked, so the buffer must really be as large as
// count implies. The end flag is fixed to true in all of them.
HRESULT CNode::CountedTransferC(void* data, std::int32_t count, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.CountedTransferC(data, count, true, timeout); });
}

HRESULT CNode::ReadStringKeepSetting(std::string* text, std::int32_t, std::int32_t timeout, bool keep) {
  return WithIo(*this, [&](IInstrumentIO& io) {
    // With keep set, the text is read under whatever text setting is in force and the setting is
    // not touched at all.
    if (keep) return io.ReadText(text, timeout);
    std::string saved;
    // The setting must be known before it is changed. If it cannot be read the helper stops here,
    // with nothing altered and nothing read.
    HRESULT hr = io.GetTextSetting(&saved);
    if (FAILED(hr)) return hr;
    // The read runs with an empty text setting. If setting it fails, the method returns without a
    // read and without putting the saved value back.
    hr = io.SetTextSetting(std::string());
    if (FAILED(hr)) return hr;
    // The result is kept in a variable of its own, because hr is needed for the restore that
    // follows.
    const HRESULT read = io.ReadText(text, timeout);
    // The setting goes back even after a failed read: the next read must not miss it.
    hr = io.SetTextSetting(saved);
    // A failed read takes precedence over the result of the restore. If the read succeeded but the
    // restore failed, the caller gets the restore's failure although the read itself worked.
    return FAILED(read) ? read : hr;
  });
}

// Calls the longer CountedTransferC overload, whereas CountedTransferC without extra calls a
// shorter one. The A and B forms differ in this: there the plain method uses the same call as the
// Ex method, with 0 for extra.
HRESULT CNode::CountedTransferCEx(void* data, std::int32_t count, std::int32_t extra, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.CountedTransferC(data, count, extra, true, timeout); });
}

HRESULT CNode::CountedTransferA(void* data, std::int32_t count, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.CountedTransferA(data, count, 0, true, timeout); });
}

HRESULT CNode::WriteText(const std::string& text, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.WriteText(IoForm::kCommand, text, true, timeout); });
}

HRESULT CNode::CountedTransferAEx(void* data, std::int32_t count, std::int32_t extra, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.CountedTransferA(data, count, extra, true, timeout); });
}

HRESULT CNode::CountedTransferB(void* data, std::int32_t count, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.CountedTransferB(data, count, 0, true, timeout); });
}

HRESULT CNode::WriteQueryTextString(const std::string& text, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.WriteText(IoForm::kQuery, text, true, timeout); });
}

HRESULT CNode::CountedTransferBEx(void* data, std::int32_t count, std::int32_t extra, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.CountedTransferB(data, count, extra, true, timeout); });
}

// The only text write here that lets the caller choose the end flag; WriteText and
// WriteQueryTextString pass true.
HRESULT CNode::WriteTextEnd(const std::string& text, bool end, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.WriteText(IoForm::kCommand, text, end, timeout); });
}

HRESULT CNode::WriteVariant(const VARIANT& value, std::int32_t, bool end, std::int32_t timeout) {
  // Only these five exact types are written. A value by reference has a different type (a double
  // is 0x4005 instead of 5), so like strings and arrays it gets E_INVALIDARG, before the I/O
  // object is asked for. No conversion is tried; the casts fix the overload that WriteNumber will
  // select.
  switch (V_VT(&value)) {
    case VT_UI1: return ::WriteNumber(*this, static_cast<std::uint8_t>(V_UI1(&value)), end, timeout);
    case VT_I2: return ::WriteNumber(*this, static_cast<std::int16_t>(V_I2(&value)), end, timeout);
    case VT_I4: return ::WriteNumber(*this, static_cast<std::int32_t>(V_I4(&value)), end, timeout);
    case VT_R4: return ::WriteNumber(*this, V_R4(&value), end, timeout);
    case VT_R8: return ::WriteNumber(*this, V_R8(&value), end, timeout);
    default: return E_INVALIDARG;
  }
}

HRESULT CNode::WriteByte(std::uint8_t value, bool end, std::int32_t timeout) {
  // The leading :: makes the lookup start outside the class, so the template of this file is
  // called and no member of CNode is considered.
  return ::WriteNumber(*this, value, end, timeout);
}
HRESULT CNode::WriteInt32(std::int32_t value, bool end, std::int32_t timeout) {
  return ::WriteNumber(*this, value, end, timeout);
}
HRESULT CNode::WriteDouble(double value, bool end, std::int32_t timeout) {
  return ::WriteNumber(*this, value, end, timeout);
}

HRESULT CNode::WriteArrayVariantA(const VARIANT& values, bool end, std::int32_t timeout) {
  // The array is only borrowed from the VARIANT and is not freed here. Its element type is not
  // checked, so an unsuitable one is left for the I/O object to judge.
  SAFEARRAY* array = ArrayOf(values);
  if (array == nullptr) return E_INVALIDARG;
  return WriteArrayA(array, end, timeout);
}
HRESULT CNode::WriteArrayA(SAFEARRAY* values, bool end, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.WriteArrayA(values, end, timeout); });
}
// The pointer overloads pass count as it is: it must be the number of elements, not bytes, that
// the buffer really holds.
HRESULT CNode::WriteArrayA(const double* values, std::int32_t count, bool end, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.WriteArrayA(values, count, end, timeout); });
}
HRESULT CNode::WriteArrayA(const std::int32_t* values, std::int32_t count, bool end, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.WriteArrayA(values, count, end, timeout); });
}
HRESULT CNode::WriteArrayA(const std::int16_t* values, std::int32_t count, bool end, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.WriteArrayA(values, count, end, timeout); });
}

// Follows the same path as WriteArrayVariantA with the B form of the write.
HRESULT CNode::WriteArrayVariantB(const VARIANT& values, bool end, std::int32_t timeout) {
  SAFEARRAY* array = ArrayOf(values);
  if (array == nullptr) return E_INVALIDARG;
  return WriteArrayB(array, end, timeout);
}
HRESULT CNode::WriteArrayB(SAFEARRAY* values, bool end, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.WriteArrayB(values, end, timeout); });
}
HRESULT CNode::WriteArrayB(const double* values, std::int32_t count, bool end, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.WriteArrayB(values, count, end, timeout); });
}
HRESULT CNode::WriteArrayB(const std::int32_t* values, std::int32_t count, bool end, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.WriteArrayB(values, count, end, timeout); });
}
HRESULT CNode::WriteArrayB(const std::int16_t* values, std::int32_t count, bool end, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.WriteArrayB(values, count, end, timeout); });
}
// Bytes can be written from a plain pointer in the B form only; the A form has no such overload.
HRESULT CNode::WriteArrayB(const std::uint8_t* values, std::int32_t count, bool end, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.WriteArrayB(values, count, end, timeout); });
}

HRESULT CNode::ReadResponse(VARIANT* response, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.ReadResponse(response, timeout); });
}

HRESULT CNode::ReadString(std::string* text, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.ReadText(text, timeout); });
}

HRESULT CNode::ReadDoubleVariant(std::int32_t, VARIANT* value, bool end, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) {
    // The number is read into a local first, so a failed read leaves the caller's VARIANT as it
    // was. A null pointer is reported only after the number has been read.
    double read = 0.0;
    const HRESULT hr = io.ReadNumber(&read, end, timeout);
    if (FAILED(hr)) return hr;
    if (value == nullptr) return E_POINTER;
    // VariantClear frees what the VARIANT held, so it must have been initialized by the caller.
    // ReadArrayVariant differs: it uses VariantInit and frees nothing.
    VariantClear(value);
    V_VT(value) = VT_R8;
    V_R8(value) = read;
    return hr;
  });
}

HRESULT CNode::ReadByte(std::uint8_t* value, bool end, std::int32_t timeout) {
  return ::ReadNumber(*this, value, end, timeout);
}
HRESULT CNode::ReadInt32(std::int32_t* value, bool end, std::int32_t timeout) {
  return ::ReadNumber(*this, value, end, timeout);
}
HRESULT CNode::ReadDouble(double* value, bool end, std::int32_t timeout) {
  return ::ReadNumber(*this, value, end, timeout);
}

HRESULT CNode::ReadArrayA(VARTYPE type, std::int32_t argument, void* buffer) {
  // The A form also reads text, so VT_BSTR is accepted with code 6. The buffer is untyped: the
  // caller must make it match the type it names.
  const std::int32_t code = ElementCode(type, true);
  if (code < 0) return E_INVALIDARG;
  return WithIo(*this, [&](IInstrumentIO& io) { return io.ReadArrayA(code, argument, buffer); });
}
HRESULT CNode::ReadArrayVariantA(VARTYPE type, std::int32_t argument, VARIANT* values, std::int32_t fourth) {
  // The lambda receives the checked element code and adds argument and fourth; ReadArrayVariant
  // then deals with the array's ownership.
  return ReadArrayVariant(*this, type, true, values, [&](IInstrumentIO& io, std::int32_t code, SAFEARRAY** array) {
    return io.ReadArrayA(code, argument, fourth, array);
  });
}
HRESULT CNode::ReadArrayA(double* values, std::int32_t* count, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.ReadArrayA(values, count, timeout); });
}
HRESULT CNode::ReadArrayA(std::int32_t* values, std::int32_t* count, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.ReadArrayA(values, count, timeout); });
}
HRESULT CNode::ReadArrayA(std::int16_t* values, std::int32_t* count, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.ReadArrayA(values, count, timeout); });
}
HRESULT CNode::ReadArrayA(std::uint8_t* values, std::int32_t* count, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.ReadArrayA(values, count, timeout); });
}

HRESULT CNode::ReadArrayB(VARTYPE type, std::int32_t argument, void* buffer) {
  // The B form does not read text: VT_BSTR gives -1 here and ends in E_INVALIDARG, while
  // ReadArrayA accepts it.
  const std::int32_t code = ElementCode(type, false);
  if (code < 0) return E_INVALIDARG;
  return WithIo(*this, [&](IInstrumentIO& io) { return io.ReadArrayB(code, argument, buffer); });
}
HRESULT CNode::ReadArrayVariantB(VARTYPE type, std::int32_t argument, VARIANT* values, std::int32_t fourth) {
  return ReadArrayVariant(*this, type, false, values, [&](IInstrumentIO& io, std::int32_t code, SAFEARRAY** array) {
    return io.ReadArrayB(code, argument, fourth, array);
  });
}
HRESULT CNode::ReadArrayB(double* values, std::int32_t* count, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.ReadArrayB(values, count, timeout); });
}
HRESULT CNode::ReadArrayB(std::int32_t* values, std::int32_t* count, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.ReadArrayB(values, count, timeout); });
}
HRESULT CNode::ReadArrayB(std::int16_t* values, std::int32_t* count, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.ReadArrayB(values, count, timeout); });
}

// Lets the caller choose the end flag, which WriteAndFlush fixes to true.
HRESULT CNode::FlushWrite(bool end, std::int32_t timeout) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.Flush(end, timeout); });
}

HRESULT CNode::IoSetInteger2(std::int32_t value) {
  return WithIo(*this, [&](IInstrumentIO& io) { return io.SetInteger2(value); });
}

HRESULT CNode::FlushBuffers(std::int32_t mask, std::int32_t timeout) {
  std::int32_t code = 0;
  // Only the masks 16, 32 and their combination 48 are translated, to 0, 1 and 2. Anything else,
  // such as 0 or 17, is refused before the I/O object is fetched.
  switch (mask) {
    case 16: code = 0; break;
    case 32: code = 1; break;
    case 48: code = 2; break;
    default: return E_INVALIDARG;
  }
  return WithIo(*this, [&](IInstrumentIO& io) { return io.FlushBuffers(code, timeout); });
}
