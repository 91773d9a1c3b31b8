// The message-based I/O object of a driver for an instrument driven by text commands and
// responses: what the node's I/O helpers hand their work to. This driver has none (its
// GetIO reports "IO not available."); the interface fixes only what the helpers pass.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <cstdint>
#include <string>
#include <vector>

// Declared by name only, since this header just passes pointers to them. Code that calls through
// those pointers must include the headers that define the classes.
class IEnumFormatter;
class IErrorReporter;
class IInstrErrorPoller;

// The arguments of a formatted write or read: values to write, or by-reference VARIANTs
// pointing at the caller's variables to read into. Not owned.
using IoArgumentList = std::vector<VARIANT>;

// Goes with the two text-sending calls, FormattedWrite and WriteText. The read calls take no form,
// so an implementation that treats a query's answer differently has to remember the form itself.
enum class IoForm { kCommand, kQuery };

// Pure interface: each operation reports through its HRESULT, and results travel through pointer
// parameters. Many overloads differ only in a pointer or number type, so the static type of the
// argument decides which one runs.
class IInstrumentIO {
 public:
  // The three helper objects come in here and no later call passes them again, so an
  // implementation that needs them afterwards has to keep the pointers. The poller cannot be
  // deleted through its pointer, because its destructor is protected; its lifetime stays with its
  // owner.
  virtual HRESULT Open(const std::string& resource, IInstrErrorPoller* poller, IErrorReporter* reporter,
                       IEnumFormatter* formatter) = 0;
  virtual HRESULT Close() = 0;
  virtual HRESULT Clear() = 0;

  virtual HRESULT FormattedWrite(IoForm form, const std::string& format, const IoArgumentList& arguments,
                                 std::int32_t timeout) = 0;
  // The list is const although this call delivers results: its VARIANTs point at the caller's
  // variables, and the values land there. Those variables must stay alive until the call returns.
  virtual HRESULT FormattedRead(const std::string& format, const IoArgumentList& arguments,
                                std::int32_t timeout) = 0;
  virtual HRESULT Flush(bool end, std::int32_t timeout) = 0;
  // mask code 0, 1 or 2: the read buffer, the write buffer or both
  virtual HRESULT FlushBuffers(std::int32_t code, std::int32_t timeout) = 0;
  virtual HRESULT WriteText(IoForm form, const std::string& text, bool end, std::int32_t timeout) = 0;
  virtual HRESULT ReadText(std::string* text, std::int32_t timeout) = 0;
  virtual HRESULT ReadResponse(VARIANT* response, std::int32_t timeout) = 0;
  // Takes no timeout, unlike the reads above, so a caller cannot bound the wait for this call.
  virtual HRESULT ReadStatusByte(std::int16_t* status) = 0;

  virtual HRESULT SetInteger(std::int32_t value) = 0;
  virtual HRESULT GetInteger(std::int32_t* value) = 0;
  virtual HRESULT SetInteger2(std::int32_t value) = 0;
  virtual HRESULT GetTextSetting(std::string* value) = 0;
  virtual HRESULT SetTextSetting(const std::string& value) = 0;

  // The argument's type selects the overload. A 16-bit unsigned value promotes to int and takes
  // the 32-bit one, as does the sum of a byte and 1; a Windows LONG matches none exactly and is
  // ambiguous. Cast to the width that is meant.
  virtual HRESULT WriteNumber(std::uint8_t value, bool end, std::int32_t timeout) = 0;
  virtual HRESULT WriteNumber(std::int16_t value, bool end, std::int32_t timeout) = 0;
  virtual HRESULT WriteNumber(std::int32_t value, bool end, std::int32_t timeout) = 0;
  virtual HRESULT WriteNumber(float value, bool end, std::int32_t timeout) = 0;
  virtual HRESULT WriteNumber(double value, bool end, std::int32_t timeout) = 0;
  // Pointers do not convert between number types, so the variable must have exactly one of these
  // five types; a LONG* does not compile.
  virtual HRESULT ReadNumber(std::uint8_t* value, bool end, std::int32_t timeout) = 0;
  virtual HRESULT ReadNumber(std::int16_t* value, bool end, std::int32_t timeout) = 0;
  virtual HRESULT ReadNumber(std::int32_t* value, bool end, std::int32_t timeout) = 0;
  virtual HRESULT ReadNumber(float* value, bool end, std::int32_t timeout) = 0;
  virtual HRESULT ReadNumber(double* value, bool end, std::int32_t timeout) = 0;
  // Command and answer share one call, with the width chosen by the pointer as in ReadNumber.
  virtual HRESULT QueryNumber(const std::string& command, std::uint8_t* value, bool end, std::int32_t timeout) = 0;
  virtual HRESULT QueryNumber(const std::string& command, std::int16_t* value, bool end, std::int32_t timeout) = 0;
  virtual HRESULT QueryNumber(const std::string& command, std::int32_t* value, bool end, std::int32_t timeout) = 0;
  virtual HRESULT QueryNumber(const std::string& command, float* value, bool end, std::int32_t timeout) = 0;
  virtual HRESULT QueryNumber(const std::string& command, double* value, bool end, std::int32_t timeout) = 0;

  // Mind the order: `third` comes before `count`, and `second` comes last. Both are 32-bit
  // integers, so the compiler accepts them swapped.
  virtual HRESULT CountedText(const std::string& text, const std::string& format, std::int32_t third,
                              std::int32_t* count, std::int32_t second) = 0;
  // The buffer is untyped and no element size is passed, so the compiler cannot check that `count`
  // fits `data`.
  virtual HRESULT CountedTransferA(void* data, std::int32_t count, std::int32_t extra, bool end,
                                   std::int32_t timeout) = 0;
  virtual HRESULT CountedTransferB(void* data, std::int32_t count, std::int32_t extra, bool end,
                                   std::int32_t timeout) = 0;
  // The number of arguments picks between this and the next overload. Leaving out `end` in the
  // longer one still compiles: (data, 10, 2, 500) lands here with `end` true, converted from 2,
  // and a timeout of 500.
  virtual HRESULT CountedTransferC(void* data, std::int32_t count, bool end, std::int32_t timeout) = 0;
  virtual HRESULT CountedTransferC(void* data, std::int32_t count, std::int32_t extra, bool end,
                                   std::int32_t timeout) = 0;

  // Array transfers of the two forms: a SAFEARRAY or a counted run of numbers.
  virtual HRESULT WriteArrayA(SAFEARRAY* values, bool end, std::int32_t timeout) = 0;
  // No counted overload of this form takes bytes; WriteArrayB has one.
  virtual HRESULT WriteArrayA(const double* values, std::int32_t count, bool end, std::int32_t timeout) = 0;
  virtual HRESULT WriteArrayA(const std::int32_t* values, std::int32_t count, bool end, std::int32_t timeout) = 0;
  virtual HRESULT WriteArrayA(const std::int16_t* values, std::int32_t count, bool end, std::int32_t timeout) = 0;
  virtual HRESULT WriteArrayB(SAFEARRAY* values, bool end, std::int32_t timeout) = 0;
  virtual HRESULT WriteArrayB(const double* values, std::int32_t count, bool end, std::int32_t timeout) = 0;
  virtual HRESULT WriteArrayB(const std::int32_t* values, std::int32_t count, bool end, std::int32_t timeout) = 0;
  virtual HRESULT WriteArrayB(const std::int16_t* values, std::int32_t count, bool end, std::int32_t timeout) = 0;
  virtual HRESULT WriteArrayB(const std::uint8_t* values, std::int32_t count, bool end, std::int32_t timeout) = 0;
  // Element codes: 0 byte, 1 16-bit, 2 32-bit, 4 single, 5 double, 6 text (first form only).
  virtual HRESULT ReadArrayA(std::int32_t elementCode, std::int32_t argument, void* buffer) = 0;
  // The double pointer lets the call hand back an array, where the overload above fills a buffer
  // the caller supplies.
  virtual HRESULT ReadArrayA(std::int32_t elementCode, std::int32_t argument, std::int32_t fourth,
                             SAFEARRAY** values) = 0;
  // The count is a pointer here, unlike in the writes, so the call can change it. No other
  // argument could tell the size of the buffer.
  virtual HRESULT ReadArrayA(double* values, std::int32_t* count, std::int32_t timeout) = 0;
  virtual HRESULT ReadArrayA(std::int32_t* values, std::int32_t* count, std::int32_t timeout) = 0;
  virtual HRESULT ReadArrayA(std::int16_t* values, std::int32_t* count, std::int32_t timeout) = 0;
  virtual HRESULT ReadArrayA(std::uint8_t* values, std::int32_t* count, std::int32_t timeout) = 0;
  virtual HRESULT ReadArrayB(std::int32_t elementCode, std::int32_t argument, void* buffer) = 0;
  virtual HRESULT ReadArrayB(std::int32_t elementCode, std::int32_t argument, std::int32_t fourth,
                             SAFEARRAY** values) = 0;
  // Counted reads of this form have no byte overload, the reverse of the writes: there only form B
  // takes bytes, here only form A.
  virtual HRESULT ReadArrayB(double* values, std::int32_t* count, std::int32_t timeout) = 0;
  virtual HRESULT ReadArrayB(std::int32_t* values, std::int32_t* count, std::int32_t timeout) = 0;
  virtual HRESULT ReadArrayB(std::int16_t* values, std::int32_t* count, std::int32_t timeout) = 0;

 protected:
  // Protected and not virtual: nobody can delete the object through this interface, so whoever
  // owns the concrete type must destroy it.
  ~IInstrumentIO() = default;
};
