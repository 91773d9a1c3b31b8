// The option string of Initialize: its DriverSetup part first, then the IVI options, each
// part's pairs in the order the text gives them, stopping at the first failing pair.
#include <cstdint>
#include <string>

#include "framework/driver.h"
#include "framework/portable/option_string.h"
#include "framework/report_with.h"
#include "framework/trace_writer.h"

namespace {

// Turns the option text into session flags, the simulated model and the trace settings.
// ParseOptionString splits the text and hands each pair to ProcessInitOption or, by way of
// ParseDriverSetup, to ProcessDriverSetupOption. Both compare a trimmed, lower-case name with
// fixed keys, partly through tables of member pointers, and also keep the pair in a map. Pairs
// handled before a failing one stay applied.
struct OptionFlag {
  const char* name;
  bool InitOptionFlags::*flag;
};
// Names must be lower case here, since they are compared with a key already lowered. A new flag
// needs only a new row.
constexpr OptionFlag kOptionFlags[] = {
    {"cache", &InitOptionFlags::cache},
    {"interchangecheck", &InitOptionFlags::interchangeCheck},
    {"queryinstrstatus", &InitOptionFlags::queryInstrumentStatus},
    {"rangecheck", &InitOptionFlags::rangeCheck},
    {"recordcoercions", &InitOptionFlags::recordCoercions},
    {"simulate", &InitOptionFlags::simulate},
};

HRESULT ReportUnknownValue(IErrorReporter* reporter, const std::string& value) {
  return ReportWith(reporter, [&](IErrorReporter& r) { return r.ReportUnknownOptionValue(value, ""); });
}

// Trace off always closes a file still open (or stopped), so that it ends well formed and
// a later Initialize may open a new one.
void SwitchTraceOff(CTraceWriter& writer) {
  if (writer.GetState() != CTraceWriter::kTraceNotOpen) writer.Close();
  writer.SetTrace(false);
}

using SetInteger = void (CTraceWriter::*)(std::int32_t);
// The setters share one signature, so one loop can serve every key in the table.
struct IntegerKey {
  const char* key;
  SetInteger set;
};
constexpr IntegerKey kIntegerKeys[] = {
    {"tracesizemax", &CTraceWriter::SetTraceSizeMax},
    {"tracearraysizemax", &CTraceWriter::SetTraceArraySizeMax},
    {"tracesaveinterval", &CTraceWriter::SetTraceSaveInterval},
};

}  // namespace

HRESULT CDriver::ParseOptionString(const std::string& text) {
  // Cleared even for an empty text, so no pair of an earlier Initialize remains. The flags are not
  // reset here; options only overwrite those they name.
  initOptions.clear();
  if (text.empty()) return S_OK;
  const OptionStringParts parts = SplitOptionString(text);
  if (parts.hasDriverSetup) {
    const HRESULT hr = ParseDriverSetup(parts.driverSetup);
    if (FAILED(hr)) return hr;
  }
  for (const auto& [name, value] : SplitOptionPairs(parts.iviOptions)) {
    const HRESULT hr = ProcessInitOption(name, value);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CDriver::ParseDriverSetup(const std::string& text) {
  driverSetupOptions.clear();
  // Keeps the text as given, before RewriteNumPhases changes it for splitting.
  driverSetup = text;
  for (const auto& [name, value] : SplitOptionPairs(RewriteNumPhases(text))) {
    const HRESULT hr = ProcessDriverSetupOption(name, value);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// An empty name or value is refused, but an unknown name is not: it matches no flag, is stored in
// initOptions and returns S_OK.
HRESULT CDriver::ProcessInitOption(const std::string& nameIn, const std::string& valueIn) {
  const std::string name = TrimBlanks(nameIn);
  const std::string value = TrimBlanks(valueIn);
  if (name.empty()) return ReportInvalidValue("ProcessInitOption", "strNameIn", std::int32_t{0});
  if (value.empty()) return ReportInvalidValue("ProcessInitOption", "strValueIn", std::int32_t{0});
  const std::string key = ToLowerAscii(name);
  for (const OptionFlag& option : kOptionFlags) {
    if (key != option.name) continue;
    const BoolWord word = ParseBoolWord(value);
    if (word == BoolWord::kNeither) return ReportUnknownValue(GetErrorReporter(), value);
    // Written directly rather than through the put methods, so parsing sends nothing to the
    // instrument, whose I/O is not open yet during Initialize.
    currentFlags.*option.flag = word == BoolWord::kTrue;
  }
  // Reached only by accepted values. A repeated option replaces the earlier one here as it does in
  // the flag: the last one wins.
  initOptions[key] = value;
  return S_OK;
}

HRESULT CDriver::ProcessDriverSetupOption(const std::string& nameIn, const std::string& value) {
  const std::string key = ToLowerAscii(TrimBlanks(nameIn));
  // Stored before it is interpreted, so unknown keys and refused values are kept too.
  driverSetupOptions[key] = value;
  CTraceWriter* writer = GetTraceWriter();
  if (key == "model") {
    instrumentModel = value;
  } else if (writer == nullptr) {
    // "model" is handled above and needs no writer. Without one, the trace keys are recorded but
    // change nothing.
    return S_OK;
  } else if (key == "trace" || key == "tracearray") {
    const BoolWord word = ParseBoolWord(value);
    if (word == BoolWord::kNeither) return ReportUnknownValue(GetErrorReporter(), value);
    const bool on = word == BoolWord::kTrue;
    if (key == "tracearray") {
      writer->SetTraceArray(on);
    } else if (on) {
      // Only marks the trace as wanted; StartTrace opens the file later, when the base name is
      // known.
      writer->SetTrace(true);
    } else {
      SwitchTraceOff(*writer);
    }
  } else if (key == "tracename") {
    writer->SetTraceName(value);
  } else if (key == "tracetransform") {
    writer->SetTransform(value);
  } else {
    for (const IntegerKey& integer : kIntegerKeys) {
      if (key == integer.key) (writer->*integer.set)(ParseDecimalInt32(value));
    }
  }
  return S_OK;
}
