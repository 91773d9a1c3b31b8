/*
 * Records what an entry body does to its object. The adaptors all go through Called, which logs
 * the name, the lock state and the method on top of the driver's context stack, then lets the
 * test's action choose the result. ReportError logs the same context and turns the id into an
 * HRESULT.
 */
#include "fake_object.h"

HRESULT FakeObject::ReportError(DWORD id, const MessageInserts& inserts) {
  reports.push_back(
      {id, inserts, driver.stack.empty() ? "" : driver.stack.back()->GetMethodName()});
  // Two ids have a code of their own; any other, such as 0x10, returns E_FAIL, with its report
  // already recorded.
  switch (id) {
    case 0x0C:
      return static_cast<HRESULT>(0x8004701D);
    case 0x16:
      return static_cast<HRESULT>(0x80047058);
    default:
      return E_FAIL;
  }
}

HRESULT FakeObject::Called(const char* name) {
  // Recorded before action runs, so an action that changes the lock or the stack cannot alter the
  // entry.
  calls.push_back(
      {name, lockDepth > 0, driver.stack.empty() ? "" : driver.stack.back()->GetMethodName()});
  return action ? action() : S_OK;
}

HRESULT FakeObject::IIviDriverUtility_Reset() { return Called("Reset"); }
HRESULT FakeObject::IIviDriverUtility_ResetWithDefaults() { return Called("ResetWithDefaults"); }
HRESULT FakeObject::IIviDriverUtility_Disable() { return Called("Disable"); }
HRESULT FakeObject::IIviDriverUtility_SelfTest(LONG*, BSTR*) { return Called("SelfTest"); }
HRESULT FakeObject::IIviDriverUtility_ErrorQuery(LONG*, BSTR*) { return Called("ErrorQuery"); }
HRESULT FakeObject::IIviDriverUtility_LockObject() { return Called("LockObject"); }
HRESULT FakeObject::IIviDriverUtility_UnlockObject() { return Called("UnlockObject"); }
HRESULT FakeObject::IQORBRTDSimulatorChannelPreset_GetPresetPoints(SAFEARRAY**) {
  return Called("GetPresetPoints");
}
HRESULT FakeObject::IQORBRTDSimulatorChannelPreset_PutPresetPoints(SAFEARRAY**) {
  return Called("PutPresetPoints");
}
HRESULT FakeObject::IQORBRTDSimulatorChannelPreset_get_Mode(QORBRTDSimulatorPresetModeEnum*) {
  return Called("get_Mode");
}
HRESULT FakeObject::IQORBRTDSimulatorChannelPreset_put_Mode(QORBRTDSimulatorPresetModeEnum) {
  return Called("put_Mode");
}
