// The session checks as a client meets them outside the method table: a collection
// handed out before Initialize that still refuses its own methods, and error
// information that never outlives the call that set it.
#include <gtest/gtest.h>

#include "platform/com_support/com_bstr.h"
#include "tests/wine/com_bodies/driver_session.h"

namespace com_bodies {
namespace {

using SessionState = DriverTest;

TEST_F(SessionState, TheCollectionIsHandedOutBeforeInitializeButRefusesItsMethods) {
  ComApartment apartment;
  DriverInterfaces d = NewDriver();
  ASSERT_TRUE(d.driver);
  ComPtr<IQORBRTDSimulatorChannels> channels;
  ASSERT_EQ(S_OK, d.driver->get_Channels(channels.Out()));
  LONG count = 77;
  EXPECT_EQ(static_cast<HRESULT>(0x8004701D), channels->get_Count(&count));
  EXPECT_EQ(77, count);
  const ErrorSeen error = TakeError();
  EXPECT_EQ(NotInitializedText(), error.description);
  EXPECT_TRUE(IsEqualIID(__uuidof(IQORBRTDSimulatorChannels), error.iid));
}

TEST_F(SessionState, ASucceedingCallLeavesNoEarlierErrorBehind) {
  ComApartment apartment;
  DriverInterfaces d = NewDriver();
  ASSERT_TRUE(d.driver);
  ASSERT_EQ(S_OK, InitializeSimulated(d.driver.Get()));
  ASSERT_EQ(static_cast<HRESULT>(0x80047011), d.utility->LockObject());  // error information left
  VARIANT_BOOL simulate = VARIANT_FALSE;
  ASSERT_EQ(S_OK, d.operation->get_Simulate(&simulate));
  EXPECT_FALSE(TakeError().present);

  ChannelInterfaces ch = Channel(d.driver.Get(), L"CH1");
  ASSERT_EQ(static_cast<HRESULT>(0x80047011), d.utility->UnlockObject());
  double output = 0;
  ASSERT_EQ(S_OK, ch.channel->get_Output(&output));
  EXPECT_FALSE(TakeError().present);
  EXPECT_EQ(S_OK, d.driver->Close());
}

}  // namespace
}  // namespace com_bodies
