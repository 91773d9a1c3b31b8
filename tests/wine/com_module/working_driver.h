// Whether a driver object works: a session in simulation, its Initialized state and
// the identity's revision read through its interfaces, and Close.
#pragma once

#include <gtest/gtest.h>

#include <objbase.h>

#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_ptr.h"
#include "qorb_rtd_simulator.h"

namespace qorb::test {

inline void ExpectWorkingDriver(IQORBRTDSimulator* driver) {
  const ComBstr resource = ComBstr::Copy(L"TCPIP0::127.0.0.1::INSTR");
  const ComBstr options = ComBstr::Copy(L"Simulate=True, DriverSetup=slots=(1=rtd)");
  ASSERT_EQ(driver->Initialize(resource.Get(), VARIANT_FALSE, VARIANT_FALSE, options.Get()), S_OK);
  VARIANT_BOOL initialized = VARIANT_FALSE;
  EXPECT_EQ(driver->get_Initialized(&initialized), S_OK);
  EXPECT_EQ(initialized, VARIANT_TRUE);
  ComPtr<IIviDriverIdentity> identity;
  ASSERT_EQ(driver->get_Identity(identity.Out()), S_OK);
  ComBstr revision;
  EXPECT_EQ(identity->get_Revision(revision.Out()), S_OK);
  EXPECT_EQ(revision.ToNarrow(CP_UTF8), "3.13.11.0");
  EXPECT_EQ(driver->Close(), S_OK);
}

}  // namespace qorb::test
