// The C functions over the driver itself, with its class taken from the DLL's own class
// object and registered for this process (per apartment), so no registry entry is
// needed; a DLL that serves no driver class fails these tests with the reason.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/emulator/card_emulator.h"
#include "tests/emulator/rtd_card_model.h"
#include "tests/wine/capi/capi_fixture.h"

namespace capi_test {

constexpr const char* kSimulatedOptions = "Simulate=True, DriverSetup=slots=(1=rtd)";
constexpr std::uint8_t kCardSlot = 1;

// The DLL's class object registered in the calling thread's apartment for as long as
// this lives. Result() is S_OK, or why the driver class is not there.
class DriverClassRegistration {
 public:
  DriverClassRegistration() {
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    HMODULE module = GetModuleHandleW(L"QORBRTDSimulator.dll");
    auto get = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (get == nullptr) {
      why_ = "the DLL exports no DllGetClassObject";
      return;
    }
    IClassFactory* factory = nullptr;
    result_ = get(CLSID_QORBRTDSimulator, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(result_)) {
      why_ = "DllGetClassObject failed";
      return;
    }
    result_ = CoRegisterClassObject(CLSID_QORBRTDSimulator, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookie_);
    factory->Release();
    if (FAILED(result_)) why_ = "CoRegisterClassObject failed";
  }
  ~DriverClassRegistration() {
    if (cookie_ != 0) CoRevokeClassObject(cookie_);
  }
  DriverClassRegistration(const DriverClassRegistration&) = delete;
  DriverClassRegistration& operator=(const DriverClassRegistration&) = delete;

  bool Available() const { return why_.empty(); }
  const std::string& Why() const { return why_; }

 private:
  HRESULT result_ = E_FAIL;
  DWORD cookie_ = 0;
  std::string why_;
};

// A simulated session on the registered driver class (VI_NULL when init failed).
inline ViSession OpenSimulatedSession() {
  ViSession vi = VI_NULL;
  QORBRTDSimulator_InitWithOptions(const_cast<char*>("TCPIP0::simulated::INSTR"), VI_FALSE, VI_FALSE,
                                   kSimulatedOptions, &vi);
  return vi;
}

class RealDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registration_ = std::make_unique<DriverClassRegistration>();
    ASSERT_TRUE(registration_->Available()) << "no driver class: " << registration_->Why();
  }
  void TearDown() override {
    for (ViSession vi : sessions_) QORBRTDSimulator_close(vi);
    registration_.reset();
  }

  ViSession Open(const std::string& resource, const char* options) {
    ViSession vi = VI_NULL;
    ViStatus status = QORBRTDSimulator_InitWithOptions(const_cast<char*>(resource.c_str()), VI_FALSE, VI_FALSE,
                                                       options, &vi);
    EXPECT_EQ(status, VI_SUCCESS) << ErrorOf(VI_NULL).text;
    if (vi != VI_NULL) sessions_.push_back(vi);
    return vi;
  }
  ViSession OpenSimulated() { return Open("TCPIP0::simulated::INSTR", kSimulatedOptions); }

  // A mainframe of the test's own with the card in kCardSlot, and a session on it.
  ViSession OpenOnEmulator() {
    mainframe_ = emu::CardEmulator::OnRandomLoopback();
    card_ = std::make_shared<emu::RtdCardModel>();
    mainframe_->Insert(kCardSlot, card_);
    return Open("TCPIP0::" + mainframe_->Address() + "::INSTR", "DriverSetup=slots=(1)");
  }

  std::unique_ptr<DriverClassRegistration> registration_;
  std::vector<ViSession> sessions_;
  std::unique_ptr<emu::CardEmulator> mainframe_;
  std::shared_ptr<emu::RtdCardModel> card_;
};

}  // namespace capi_test
