// A node whose GetIO either fails, as this driver's does, or hands out an I/O object that
// records every call it gets; and that I/O object.
#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "framework/instrument_io.h"
#include "framework/rep_cap.h"
#include "tests/wine/trace_node/recording_reporter.h"

namespace trace_test {

// Differs from RecordingIo::kFailure, so a test can tell a failure of GetIO from a failure of the
// I/O object.
constexpr HRESULT kIoNotAvailable = static_cast<HRESULT>(0x80044001);

// Records "Operation(argument,...)" per call; reads answer from `texts` and `numbers`.
class RecordingIo : public IInstrumentIO {
 public:
  // A call that is made to fail is recorded too. The position in this list is also the number that
  // failAt is compared with.
  std::vector<std::string> calls;
  std::deque<std::string> texts;      // ReadText answers, in order
  double number = 42.0;               // what number reads answer
  // What GetTextSetting answers and SetTextSetting replaces, so a test can look at the setting
  // left behind after a helper has run.
  std::string textSetting = "\n";
  // -1 matches no index, so by default every call succeeds.
  int failAt = -1;                    // the call (0-based) that fails with kFailure
  static constexpr HRESULT kFailure = static_cast<HRESULT>(0x80040099);

  // Only the resource string is recorded; the three pointers are ignored and may be null.
  HRESULT Open(const std::string& r, IInstrErrorPoller*, IErrorReporter*, IEnumFormatter*) override {
    return Call("Open(" + r + ")");
  }
  HRESULT Close() override { return Call("Close()"); }
  HRESULT Clear() override { return Call("Clear()"); }
  // The arguments are recorded by number, not by value: a list of two gives
  // "FormattedWrite(command,CMD?,2,-2)".
  HRESULT FormattedWrite(IoForm f, const std::string& format, const IoArgumentList& a, std::int32_t t) override {
    return Call("FormattedWrite(" + Form(f) + "," + format + "," + std::to_string(a.size()) + "," + N(t) + ")");
  }
  HRESULT FormattedRead(const std::string& format, const IoArgumentList& a, std::int32_t t) override {
    return Call("FormattedRead(" + format + "," + std::to_string(a.size()) + "," + N(t) + ")");
  }
  HRESULT Flush(bool e, std::int32_t t) override { return Call("Flush(" + B(e) + "," + N(t) + ")"); }
  HRESULT FlushBuffers(std::int32_t c, std::int32_t t) override {
    return Call("FlushBuffers(" + N(c) + "," + N(t) + ")");
  }
  HRESULT WriteText(IoForm f, const std::string& text, bool e, std::int32_t t) override {
    return Call("WriteText(" + Form(f) + "," + text + "," + B(e) + "," + N(t) + ")");
  }
  // A failed read leaves both the caller's text and the queue alone, and so does a null text
  // pointer. With the queue used up, a successful read gives an empty string.
  HRESULT ReadText(std::string* text, std::int32_t t) override {
    const HRESULT hr = Call("ReadText(" + N(t) + ")");
    if (SUCCEEDED(hr) && text) {
      *text = texts.empty() ? std::string() : texts.front();
      // Guarded because pop_front on an empty deque is undefined behaviour.
      if (!texts.empty()) texts.pop_front();
    }
    return hr;
  }
  // The VARIANT is left untouched, so callers may pass null.
  HRESULT ReadResponse(VARIANT*, std::int32_t t) override { return Call("ReadResponse(" + N(t) + ")"); }
  HRESULT ReadStatusByte(std::int16_t* s) override {
    const HRESULT hr = Call("ReadStatusByte()");
    // Negative on purpose: a caller that widens it to 32 bits must get -2, which shows sign
    // extension, and not 65534.
    if (SUCCEEDED(hr)) *s = -2;
    return hr;
  }
  HRESULT SetInteger(std::int32_t v) override { return Call("SetInteger(" + N(v) + ")"); }
  // The value is written before the call is judged, so v must not be null and receives 5 even when
  // this call is the failing one.
  HRESULT GetInteger(std::int32_t* v) override {
    *v = 5;
    return Call("GetInteger()");
  }
  HRESULT SetInteger2(std::int32_t v) override { return Call("SetInteger2(" + N(v) + ")"); }
  HRESULT GetTextSetting(std::string* v) override {
    *v = textSetting;
    return Call("GetTextSetting()");
  }
  // The new setting is stored before failAt is looked at, so it changes even when this call
  // reports a failure.
  HRESULT SetTextSetting(const std::string& v) override {
    textSetting = v;
    return Call("SetTextSetting(" + v + ")");
  }
  // The overloads differ only in the type of v. The operation name in the record tells which one
  // the helper's argument type selected.
  HRESULT WriteNumber(std::uint8_t v, bool e, std::int32_t t) override { return Number("WriteByte", v, e, t); }
  HRESULT WriteNumber(std::int16_t v, bool e, std::int32_t t) override { return Number("WriteInt16", v, e, t); }
  HRESULT WriteNumber(std::int32_t v, bool e, std::int32_t t) override { return Number("WriteInt32", v, e, t); }
  HRESULT WriteNumber(float v, bool e, std::int32_t t) override { return Number("WriteSingle", v, e, t); }
  HRESULT WriteNumber(double v, bool e, std::int32_t t) override { return Number("WriteDouble", v, e, t); }
  // As with the writes, the name identifies the overload; the answer is `number`, converted to the
  // type asked for.
  HRESULT ReadNumber(std::uint8_t* v, bool e, std::int32_t t) override { return Read("ReadByte", v, e, t); }
  HRESULT ReadNumber(std::int16_t* v, bool e, std::int32_t t) override { return Read("ReadInt16", v, e, t); }
  HRESULT ReadNumber(std::int32_t* v, bool e, std::int32_t t) override { return Read("ReadInt32", v, e, t); }
  HRESULT ReadNumber(float* v, bool e, std::int32_t t) override { return Read("ReadSingle", v, e, t); }
  HRESULT ReadNumber(double* v, bool e, std::int32_t t) override { return Read("ReadDouble", v, e, t); }
  // The command is joined to the name by a colon, outside the parentheses: command "B?" is
  // recorded as "QueryByte:B?(end,700)".
  HRESULT QueryNumber(const std::string& c, std::uint8_t* v, bool e, std::int32_t t) override {
    return Read("QueryByte:" + c, v, e, t);
  }
  HRESULT QueryNumber(const std::string& c, std::int16_t* v, bool e, std::int32_t t) override {
    return Read("QueryInt16:" + c, v, e, t);
  }
  HRESULT QueryNumber(const std::string& c, std::int32_t* v, bool e, std::int32_t t) override {
    return Read("QueryInt32:" + c, v, e, t);
  }
  HRESULT QueryNumber(const std::string& c, float* v, bool e, std::int32_t t) override {
    return Read("QuerySingle:" + c, v, e, t);
  }
  HRESULT QueryNumber(const std::string& c, double* v, bool e, std::int32_t t) override {
    return Read("QueryDouble:" + c, v, e, t);
  }
  // Recorded as text, format, third, *count, second, which is the parameter order here. The count
  // is only read, never changed, and a null pointer is recorded as -1.
  HRESULT CountedText(const std::string& text, const std::string& format, std::int32_t third, std::int32_t* count,
                      std::int32_t second) override {
    return Call("CountedText(" + text + "," + format + "," + N(third) + "," + N(count ? *count : -1) + "," +
                N(second) + ")");
  }
  // The buffer is neither read nor recorded, so a test can check the sizes and flags passed on but
  // not the data.
  HRESULT CountedTransferA(void*, std::int32_t c, std::int32_t x, bool e, std::int32_t t) override {
    return Call("CountedTransferA(" + N(c) + "," + N(x) + "," + B(e) + "," + N(t) + ")");
  }
  HRESULT CountedTransferB(void*, std::int32_t c, std::int32_t x, bool e, std::int32_t t) override {
    return Call("CountedTransferB(" + N(c) + "," + N(x) + "," + B(e) + "," + N(t) + ")");
  }
  HRESULT CountedTransferC(void*, std::int32_t c, bool e, std::int32_t t) override {
    return Call("CountedTransferC(" + N(c) + "," + B(e) + "," + N(t) + ")");
  }
  // Recorded under the name CountedTransferCEx, since the shorter overload above would otherwise
  // differ only in the number of arguments.
  HRESULT CountedTransferC(void*, std::int32_t c, std::int32_t x, bool e, std::int32_t t) override {
    return Call("CountedTransferCEx(" + N(c) + "," + N(x) + "," + B(e) + "," + N(t) + ")");
  }
  // An array object brings no separate element count, so -1 stands in that place; the pointer
  // overloads record their count.
  HRESULT WriteArrayA(SAFEARRAY*, bool e, std::int32_t t) override { return Array("WriteArrayA:array", -1, e, t); }
  HRESULT WriteArrayA(const double*, std::int32_t c, bool e, std::int32_t t) override {
    return Array("WriteArrayA:double", c, e, t);
  }
  HRESULT WriteArrayA(const std::int32_t*, std::int32_t c, bool e, std::int32_t t) override {
    return Array("WriteArrayA:int32", c, e, t);
  }
  HRESULT WriteArrayA(const std::int16_t*, std::int32_t c, bool e, std::int32_t t) override {
    return Array("WriteArrayA:int16", c, e, t);
  }
  HRESULT WriteArrayB(SAFEARRAY*, bool e, std::int32_t t) override { return Array("WriteArrayB:array", -1, e, t); }
  HRESULT WriteArrayB(const double*, std::int32_t c, bool e, std::int32_t t) override {
    return Array("WriteArrayB:double", c, e, t);
  }
  HRESULT WriteArrayB(const std::int32_t*, std::int32_t c, bool e, std::int32_t t) override {
    return Array("WriteArrayB:int32", c, e, t);
  }
  HRESULT WriteArrayB(const std::int16_t*, std::int32_t c, bool e, std::int32_t t) override {
    return Array("WriteArrayB:int16", c, e, t);
  }
  HRESULT WriteArrayB(const std::uint8_t*, std::int32_t c, bool e, std::int32_t t) override {
    return Array("WriteArrayB:byte", c, e, t);
  }
  HRESULT ReadArrayA(std::int32_t code, std::int32_t a, void*) override {
    return Call("ReadArrayA(" + N(code) + "," + N(a) + ")");
  }
  // Unlike the overload with a plain buffer, this one hands the caller a new array, and its record
  // carries the mark ":new".
  HRESULT ReadArrayA(std::int32_t code, std::int32_t a, std::int32_t f, SAFEARRAY** values) override {
    return NewArray("ReadArrayA", code, a, f, values);
  }
  // The typed reads record only the last argument and write neither elements nor count, so the
  // caller's variables keep their values.
  HRESULT ReadArrayA(double*, std::int32_t*, std::int32_t t) override { return Call("ReadArrayA:double(" + N(t) + ")"); }
  HRESULT ReadArrayA(std::int32_t*, std::int32_t*, std::int32_t t) override {
    return Call("ReadArrayA:int32(" + N(t) + ")");
  }
  HRESULT ReadArrayA(std::int16_t*, std::int32_t*, std::int32_t t) override {
    return Call("ReadArrayA:int16(" + N(t) + ")");
  }
  HRESULT ReadArrayA(std::uint8_t*, std::int32_t*, std::int32_t t) override {
    return Call("ReadArrayA:byte(" + N(t) + ")");
  }
  HRESULT ReadArrayB(std::int32_t code, std::int32_t a, void*) override {
    return Call("ReadArrayB(" + N(code) + "," + N(a) + ")");
  }
  HRESULT ReadArrayB(std::int32_t code, std::int32_t a, std::int32_t f, SAFEARRAY** values) override {
    return NewArray("ReadArrayB", code, a, f, values);
  }
  HRESULT ReadArrayB(double*, std::int32_t*, std::int32_t t) override { return Call("ReadArrayB:double(" + N(t) + ")"); }
  HRESULT ReadArrayB(std::int32_t*, std::int32_t*, std::int32_t t) override {
    return Call("ReadArrayB:int32(" + N(t) + ")");
  }
  HRESULT ReadArrayB(std::int16_t*, std::int32_t*, std::int32_t t) override {
    return Call("ReadArrayB:int16(" + N(t) + ")");
  }

 private:
  static std::string N(std::int32_t v) { return std::to_string(v); }
  static std::string B(bool v) { return v ? "end" : "noend"; }
  // Any form other than kQuery is recorded as "command".
  static std::string Form(IoForm f) { return f == IoForm::kQuery ? "query" : "command"; }
  // Every operation ends up here. The call is recorded first and then compared by index: with
  // failAt = 2 the third call returns kFailure, and three entries are in the list.
  HRESULT Call(const std::string& call) {
    calls.push_back(call);
    // The cast keeps the comparison signed, so that a failAt of -1 stays below every index.
    return static_cast<int>(calls.size()) - 1 == failAt ? kFailure : S_OK;
  }
  template <class T>
  HRESULT Number(const char* name, T v, bool e, std::int32_t t) {
    // std::to_string prints a byte as a number, not as a character, and floating-point values with
    // six decimals: 200 gives "200" and 0.5 gives "0.500000".
    return Call(std::string(name) + "(" + std::to_string(v) + "," + B(e) + "," + N(t) + ")");
  }
  template <class T>
  HRESULT Read(const std::string& name, T* v, bool e, std::int32_t t) {
    const HRESULT hr = Call(name + "(" + B(e) + "," + N(t) + ")");
    // The conversion truncates for integer types: a number of 1.25 arrives as 1 in an int32. A
    // failed call or a null pointer writes nothing.
    if (SUCCEEDED(hr) && v) *v = static_cast<T>(number);
    return hr;
  }
  HRESULT Array(const char* name, std::int32_t c, bool e, std::int32_t t) {
    return Call(std::string(name) + "(" + N(c) + "," + B(e) + "," + N(t) + ")");
  }
  HRESULT NewArray(const char* name, std::int32_t code, std::int32_t a, std::int32_t f, SAFEARRAY** values) {
    const HRESULT hr = Call(std::string(name) + ":new(" + N(code) + "," + N(a) + "," + N(f) + ")");
    // Three doubles, whatever element code was asked for. The receiver owns the array and has to
    // destroy it; after a failure *values is not written.
    if (SUCCEEDED(hr)) *values = SafeArrayCreateVector(VT_R8, 0, 3);
    return hr;
  }
};

// A node with a fixed command and response format, a model, a call context and an I/O
// object or none.
class IoNode : public CRepCap {
 public:
  // One format of each kind, so index 0 is the only one in use: it yields "CMD?" for what is sent
  // and "%d" for what is read.
  explicit IoNode(RecordingIo* io = nullptr) : io_(io) {
    commandFormats = {"CMD?"};
    responseFormats = {"%d"};
  }
  // Counts failed requests as well, which lets a test check that a helper asked exactly once or
  // not at all.
  int getIoCalls = 0;
  std::string model = "qm3300_4251";
  bool initialized = true;
  RecordingReporter reporter;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed answers without a counter: releasing a node never deletes it, so tests can keep it on
  // the stack.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT OnInitialize() override { return S_OK; }
  HRESULT OnClose() override { return S_OK; }
  // Hands out the bare pointer without taking a reference. Without an I/O object *io becomes null
  // and the result is kIoNotAvailable.
  HRESULT GetIO(IInstrumentIO** io) override {
    ++getIoCalls;
    *io = io_;
    return io_ ? S_OK : kIoNotAvailable;
  }
  IErrorReporter* GetErrorReporter() override { return &reporter; }
  const std::string& GetClassName() const override {
    // Static, because the method returns a reference that must stay valid after the call.
    static const std::string name = "IoNode";
    return name;
  }
  const RepCapDescriptor* const* GetRepCapDescriptors() const override {
    // The list ends at its null entry, so this node has no descriptors.
    static const RepCapDescriptor* const none[] = {nullptr};
    return none;
  }
  // The model is known only while the node counts as initialized; otherwise the answer is an empty
  // string.
  std::string GetInstrumentModel() const override { return initialized ? model : std::string(); }
  bool IsInitialized() const override { return initialized; }
  HRESULT GetCallContext(const CCallContext** context) override {
    // One constant context shared by all nodes. Being static, it is still there when the caller
    // uses the pointer.
    static const CCallContext method(IID_IUnknown, "IQORBRTDSimulatorChannel", "get_Enabled");
    *context = &method;
    return S_OK;
  }
  // Takes away the formats the constructor set, for testing helpers that find none.
  void ClearFormats() {
    commandFormats.clear();
    responseFormats.clear();
  }

 private:
  // Not owned: the test must keep the object alive for as long as the node may use it.
  RecordingIo* io_;
};

}  // namespace trace_test
