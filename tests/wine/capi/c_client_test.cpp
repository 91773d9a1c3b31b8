// The public header in a C program.
#include "tests/wine/capi/capi_fixture.h"

#include "tests/wine/capi/c_client.h"

namespace capi_test {
namespace {

TEST(CProgram, ReadsStatusTexts) {
  // The count leaves out the terminator; -1 would mean that the call itself failed.
  EXPECT_EQ(CClientErrorMessageLength(S(0xBFFA0065)), 25);
}

TEST_F(FakeDriverTest, CProgramConfiguresAChannel) {
  ViSession vi = Open();
  EXPECT_EQ(CClientConfigure(vi, "CH3"), VI_SUCCESS);
  // 1004, 1001 and 1005 are the enumerators CClientConfigure passes, as plain C sees them.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Channels.get_Item(CH3)", "Channel[CH3].ConfigureTemperature(1004,1001)",
                                               "Root.put_Mode(1005)"}));
}

}  // namespace
}  // namespace capi_test
