// What the configuration tests share: COM on the test's thread, a fresh driver object, and
// the thread's error description after a failure.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>

#include "config_driver.h"
#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_ptr.h"
#include "platform/com_support/com_strings.h"

// The description of the thread's error information, taken; empty when there is none.
inline std::string TakeDescription() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Out()) != S_OK || !info) return std::string();
  ComBstr text;
  info->GetDescription(text.Out());
  return text.ToNarrow(CP_THREAD_ACP);
}

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    SetErrorInfo(0, nullptr);
  }
  void TearDown() override {
    SetErrorInfo(0, nullptr);
    CoUninitialize();
  }
  ConfigDriver driver_;
};
