// A stand-in COM object for the entry-body pattern: it offers what the pattern asks of
// a driver or channel object (lock, driver with its call-context stack, initialized
// state, error reports, trace writer) and the adaptors of two generated shims, each
// recording what it saw when it ran. No framework session, no implementation layer.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/call_context.h"
#include "framework/error_reporter.h"
#include "qorb_rtd_simulator_channel_shims.h"
#include "qorb_rtd_simulator_shims.h"

class FakeDriver {
 public:
  void PushCallContext(const CCallContext* context) { stack.push_back(context); }
  void PopCallContext() { stack.pop_back(); }
  std::vector<const CCallContext*> stack;
};

struct Report {
  DWORD id;
  MessageInserts inserts;
  std::string methodOnStack;  // the call context in progress when it was reported
};

struct AdaptorCall {
  std::string name;
  bool lockHeld;
  std::string methodOnStack;
};

class FakeObject : public __IIviDriverUtility<FakeObject>,
                   public __IQORBRTDSimulatorChannelPreset<FakeObject> {
 public:
  // What the pattern asks of the object.
  void Lock() { ++lockDepth; }
  void Unlock() { --lockDepth; }
  FakeDriver* GetDriver() const { return detached ? nullptr : const_cast<FakeDriver*>(&driver); }
  bool IsInitialized() const { return initialized; }
  HRESULT ReportError(DWORD id, const MessageInserts& inserts = {});
  CTraceWriter* GetTraceWriter() const { return nullptr; }

  // Adaptors: each records its call and runs `action` (S_OK when unset).
  HRESULT IIviDriverUtility_Reset();
  HRESULT IIviDriverUtility_ResetWithDefaults();
  HRESULT IIviDriverUtility_Disable();
  HRESULT IIviDriverUtility_SelfTest(LONG* result, BSTR* message);
  HRESULT IIviDriverUtility_ErrorQuery(LONG* code, BSTR* message);
  HRESULT IIviDriverUtility_LockObject();
  HRESULT IIviDriverUtility_UnlockObject();
  HRESULT IQORBRTDSimulatorChannelPreset_GetPresetPoints(SAFEARRAY** points);
  HRESULT IQORBRTDSimulatorChannelPreset_PutPresetPoints(SAFEARRAY** points);
  HRESULT IQORBRTDSimulatorChannelPreset_get_Mode(QORBRTDSimulatorPresetModeEnum* mode);
  HRESULT IQORBRTDSimulatorChannelPreset_put_Mode(QORBRTDSimulatorPresetModeEnum mode);

  // IUnknown: the object lives on the test's stack.
  STDMETHOD(QueryInterface)(REFIID, void**) override { return E_NOINTERFACE; }
  STDMETHOD_(ULONG, AddRef)() override { return 1; }
  STDMETHOD_(ULONG, Release)() override { return 1; }

  bool initialized = true;
  bool detached = false;
  int lockDepth = 0;
  FakeDriver driver;
  std::function<HRESULT()> action;
  std::vector<Report> reports;
  std::vector<AdaptorCall> calls;

 private:
  HRESULT Called(const char* name);
};
