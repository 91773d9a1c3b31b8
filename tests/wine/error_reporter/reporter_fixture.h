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

// The driver class's ProgID as the registry gives it, which is what error reports name as
// their source: one is written for the test where the class has none (the test's prefix is
// its own, so nothing else sees it).
class DriverProgIdKey {
 public:
  DriverProgIdKey() {
    wchar_t clsid[40];
    StringFromGUID2(CLSID_QORBRTDSimulator, clsid, 40);
    const std::wstring path = std::wstring(L"CLSID\\") + clsid + L"\\ProgID";
    value_ = Read(path);
    if (!value_.empty()) return;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
      RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kDriverProgId),
                     sizeof kDriverProgId);
      RegCloseKey(key);
    }
    value_ = Read(path);
  }
  const std::wstring& Value() const { return value_; }

 private:
  static std::wstring Read(const std::wstring& path) {
    wchar_t text[256];
    DWORD size = sizeof text;
    if (RegGetValueW(HKEY_CLASSES_ROOT, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text,
                     &size) != ERROR_SUCCESS) {
      return {};
    }
    return text;
  }
  std::wstring value_;
};

class ReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    SetErrorInfo(0, nullptr);
    ASSERT_FALSE(progId_.Value().empty()) << "the driver class has no ProgID in the registry";
  }
  void TearDown() override {
    SetErrorInfo(0, nullptr);
    CoUninitialize();
  }

  DriverProgIdKey progId_;
  StackOfCalls calls_;
  CQORBRTDSimulatorErrorReporter reporter_{&calls_};
};
