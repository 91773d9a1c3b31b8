// The six session options: getters, setters and their reset to Initialize's values.
#include "framework/com_out.h"
#include "framework/driver.h"
#include "framework/report_with.h"

#include "ivi_driver_typelib.h"

// Reads and changes the session options held in currentFlags. The getters share GetFlag, which
// reports a null output under the name of the property asked for. The setters write the same
// flags, and some first refuse a value or then act on the cache or the instrument.
// ApplyInitOptions replays initialFlags through those setters, so a restore has the same checks
// and side effects as a client's call.
HRESULT CDriver::GetFlag(bool value, const char* method, VARIANT_BOOL* val) {
  if (val == nullptr) return ReportNullPointer(method, "val");
  *val = ToVariantBool(value);
  return S_OK;
}

HRESULT CDriver::get_Cache(VARIANT_BOOL* val) { return GetFlag(currentFlags.cache, "get_Cache", val); }
HRESULT CDriver::get_InterchangeCheck(VARIANT_BOOL* val) {
  return GetFlag(currentFlags.interchangeCheck, "get_InterchangeCheck", val);
}
HRESULT CDriver::get_QueryInstrumentStatus(VARIANT_BOOL* val) {
  return GetFlag(currentFlags.queryInstrumentStatus, "get_QueryInstrumentStatus", val);
}
HRESULT CDriver::get_RangeCheck(VARIANT_BOOL* val) {
  return GetFlag(currentFlags.rangeCheck, "get_RangeCheck", val);
}
HRESULT CDriver::get_RecordCoercions(VARIANT_BOOL* val) {
  return GetFlag(currentFlags.recordCoercions, "get_RecordCoercions", val);
}
HRESULT CDriver::get_Simulate(VARIANT_BOOL* val) {
  return GetFlag(currentFlags.simulate, "get_Simulate", val);
}

HRESULT CDriver::put_Cache(VARIANT_BOOL val) {
  // Any nonzero value counts as true, so a client passing 1 instead of VARIANT_TRUE (-1) still
  // switches the option on.
  currentFlags.cache = val != VARIANT_FALSE;
  // Values stored so far are dropped, so that switching the cache on again later cannot serve old
  // ones.
  if (!currentFlags.cache) InvalidateAllAttributes();
  return S_OK;
}

HRESULT CDriver::put_InterchangeCheck(VARIANT_BOOL val) {
  // Checked before the assignment, so a refused call leaves the flag alone. False is accepted by
  // every driver, which lets ApplyInitOptions put it back without support for checking.
  if (val != VARIANT_FALSE && !driverInfo.interchangeCheckSupported) {
    return ReportWith(GetErrorReporter(), [](IErrorReporter& r) {
      return r.ReportValueNotSupported("VARIANT_TRUE", "val", "put_InterchangeCheck", "");
    });
  }
  currentFlags.interchangeCheck = val != VARIANT_FALSE;
  return S_OK;
}

HRESULT CDriver::put_QueryInstrumentStatus(VARIANT_BOOL val) {
  currentFlags.queryInstrumentStatus = val != VARIANT_FALSE;
  // Clears errors left from earlier commands, which the next status check would otherwise blame on
  // a later call. The flag stays on even if this fails.
  if (currentFlags.queryInstrumentStatus && !currentFlags.simulate) return ClearStatus();
  return S_OK;
}

HRESULT CDriver::put_RangeCheck(VARIANT_BOOL val) {
  currentFlags.rangeCheck = val != VARIANT_FALSE;
  return S_OK;
}

HRESULT CDriver::put_RecordCoercions(VARIANT_BOOL val) {
  currentFlags.recordCoercions = val != VARIANT_FALSE;
  return S_OK;
}

HRESULT CDriver::put_Simulate(VARIANT_BOOL val) {
  const bool simulate = val != VARIANT_FALSE;
  // A session begun in simulation never opened its I/O, so it cannot go live. One begun live may
  // switch to simulation and back.
  if (initialFlags.simulate && !simulate) {
    return ReportWith(GetErrorReporter(),
                      [](IErrorReporter& r) { return r.ReportCannotChangeSimulation(""); });
  }
  currentFlags.simulate = simulate;
  return S_OK;
}

HRESULT CDriver::InvalidateAllAttributes() {
  InvalidateCachedValues();
  return S_OK;
}

namespace {

// The put pointer must carry the interface's calling convention, or it would not match the COM
// methods.
struct InitOptionPut {
  bool InitOptionFlags::*flag;
  HRESULT (STDMETHODCALLTYPE IIviDriverOperation::*put)(VARIANT_BOOL);
};

// The options in the order they are put back.
const InitOptionPut kInitOptionPuts[] = {
    {&InitOptionFlags::cache, &IIviDriverOperation::put_Cache},
    {&InitOptionFlags::interchangeCheck, &IIviDriverOperation::put_InterchangeCheck},
    {&InitOptionFlags::queryInstrumentStatus, &IIviDriverOperation::put_QueryInstrumentStatus},
    {&InitOptionFlags::rangeCheck, &IIviDriverOperation::put_RangeCheck},
    {&InitOptionFlags::recordCoercions, &IIviDriverOperation::put_RecordCoercions},
    {&InitOptionFlags::simulate, &IIviDriverOperation::put_Simulate},
};

}  // namespace

// Stops at the first failing option; those before it stay restored. As simulate comes last, a live
// session now simulating gets its status option back without *CLS being sent, because the simulate
// flag is still on at that point.
HRESULT CDriver::ApplyInitOptions() {
  // Through the object's own interface, so that each complete COM put method runs.
  ComPtr<IIviDriverOperation> operation;
  HRESULT hr = QueryInterface(__uuidof(IIviDriverOperation), operation.OutVoid());
  if (FAILED(hr)) return hr;
  for (const InitOptionPut& option : kInitOptionPuts) {
    hr = (operation.Get()->*option.put)(ToVariantBool(initialFlags.*option.flag));
    if (FAILED(hr)) return hr;
  }
  return hr;
}
