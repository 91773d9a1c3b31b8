// What every reporter test needs: COM on the test's thread, the driver class's ProgID in
// the registry, a call-context stack the test drives, and the thread's error information
// read back after a report.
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

inline constexpr wchar_t kDriverProgId[] = L"QORBRTDSimulator.QORBRTDSimulator";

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

// The driver class's registry key with its ProgID, made for the test and removed after
// it; a key that was there before is left as it is.
class DriverProgIdKey {
 public:
  DriverProgIdKey() {
    wchar_t clsid[40];
    StringFromGUID2(CLSID_QORBRTDSimulator, clsid, 40);
    path_ = std::wstring(L"CLSID\\") + clsid;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path_.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      RegCloseKey(key);
      return;
    }
    const std::wstring progIdPath = path_ + L"\\ProgID";
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, progIdPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
      return;
    }
    created_ = true;
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kDriverProgId),
                   sizeof kDriverProgId);
    RegCloseKey(key);
  }
  ~DriverProgIdKey() {
    if (created_) RegDeleteTreeW(HKEY_CLASSES_ROOT, path_.c_str());
  }

 private:
  std::wstring path_;
  bool created_ = false;
};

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

  DriverProgIdKey progId_;
  StackOfCalls calls_;
  CQORBRTDSimulatorErrorReporter reporter_{&calls_};
};
