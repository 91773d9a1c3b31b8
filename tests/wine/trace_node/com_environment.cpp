// COM for the whole test program, in the multithreaded apartment as the driver's C layer
// starts it: the trace set-up asks the component-categories manager for its listeners.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

namespace {

class ComEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  void TearDown() override { CoUninitialize(); }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

}  // namespace
