// The driver registered in the test's prefix as regsvr32 registers it, for the whole run,
// and unregistered after it: error reports name the driver class by the ProgID that the
// driver's own registration writes, and the tests assert exactly that ProgID,
// "QORBRTDSimulator.QORBRTDSimulator.1" (kDriverProgId). The prefix is the program's own,
// made afresh for it, so the registration is always this run's: a driver class key found
// there before it is a leftover the tests would otherwise read, and fails the run.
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
