// What every reporter test needs: COM on the test's thread, a call-context stack the test
// drives, and the thread's error information read back after a report. The driver is
// registered for the run (DriverRegistration), so reports name it by its ProgID.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/call_context.h"
#include "framework/driver_error_reporter.h"
#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_ptr.h"
#include "qorb_rtd_simulator.h"

// The ProgID the driver's registration writes for its class: a report's source.
inline constexpr wchar_t kDriverProgId[] = L"QORBRTDSimulator.QORBRTDSimulator.1";

// The calling thread's methods in progress, innermost last.
class StackOfCalls : public ICallContextProvider {
 public:
  HRESULT GetCallContext(const CCallContext** context) override {
    *context = calls.empty() ? nullptr : calls.back();
    return calls.empty() ? E_FAIL : S_OK;
  }
  std::vector<const CCallContext*> calls;
};

struct ThreadError {
  bool present = false;
  std::wstring description, source, helpFile;
  GUID iid = GUID_NULL;
  DWORD helpContext = 0;
};

// Takes the thread's error information (taking clears it).
inline ThreadError TakeThreadError() {
  ThreadError error;
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Out()) != S_OK || !info) return error;
  error.present = true;
  ComBstr text;
  if (SUCCEEDED(info->GetDescription(text.Out())) && text.Get()) error.description = text.Get();
  if (SUCCEEDED(info->GetSource(text.Out())) && text.Get()) error.source = text.Get();
  if (SUCCEEDED(info->GetHelpFile(text.Out())) && text.Get()) error.helpFile = text.Get();
  info->GetGUID(&error.iid);
  info->GetHelpContext(&error.helpContext);
  return error;
}

class ReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    SetErrorInfo(0, nullptr);
  }
  void TearDown() override {
    SetErrorInfo(0, nullptr);
    CoUninitialize();
  }

  StackOfCalls calls_;
  CQORBRTDSimulatorErrorReporter reporter_{&calls_};
};
