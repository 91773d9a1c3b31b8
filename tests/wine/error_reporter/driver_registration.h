// The driver registered in the test's prefix as regsvr32 registers it, for the whole run,
// and unregistered after it: error reports name the driver class by the ProgID that the
// driver's own registration writes. A prefix that holds a driver class key already is
// left as it is (that key is not this run's to replace or take away), and the tests then
// see whatever ProgID it names.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

class DriverRegistration : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  using ServerCall = HRESULT(STDAPICALLTYPE*)();
  ServerCall Entry(const char* name) const;

  HMODULE dll_ = nullptr;
  bool registered_ = false;
};
