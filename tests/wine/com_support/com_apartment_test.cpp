// The test program's main thread joins the multithreaded apartment for the whole run,
// as the driver's C layer puts its callers' threads.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

namespace {

class ComApartment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
  void TearDown() override { CoUninitialize(); }
};

::testing::Environment* const apartment =
    ::testing::AddGlobalTestEnvironment(new ComApartment);

}  // namespace
