// Initialize and Close: argument checks, the order of the hooks, every decision on a
// failure, and what a session keeps for the next.
#include <vector>

#include "framework/coercion_record_list.h"
#include "framework/trace_writer.h"
#include "framework_fixture.h"

namespace {

using Session = FrameworkTest;
using Calls = std::vector<std::string>;

constexpr HRESULT kIoNotAvailable = static_cast<HRESULT>(0x80044001);

TEST_F(Session, InitializeRunsTheHooksInOrder) {
  DriverHandle driver = MakeDriver();
  // Creation already logged OnFinalConstruct, so the log is emptied to hold just what Initialize
  // calls.
  driver->calls.clear();
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  // The connection opens before the identity is read, and the channels are made before the
  // driver's own OnInitialize, which therefore finds them in place. Simulation does not skip these
  // hooks.
  EXPECT_EQ(driver->calls, (Calls{"OpenIO", "QueryIdentity", "GetPhysicalNames TestChannel", "OnInitialize"}));
  EXPECT_EQ(Trace().starts, 1);
  EXPECT_TRUE(driver->IsInitialized());
  VARIANT_BOOL initialized = VARIANT_FALSE;
  EXPECT_EQ(driver->get_Initialized(&initialized), S_OK);
  EXPECT_EQ(initialized, VARIANT_TRUE);
  ASSERT_EQ(driver->Close(), S_OK);
  EXPECT_FALSE(driver->IsInitialized());
}

// A refusal leaves the driver usable: the same object is refused twice and then initialized.
TEST_F(Session, ArgumentAndStateChecks) {
  DriverHandle driver = MakeDriver();
  const ComBstr options = ComBstr::Copy(L"Simulate=true");
  // A null resource name is an invalid value 0 of Initialize's ResourceName.
  EXPECT_EQ(driver->Initialize(nullptr, VARIANT_FALSE, VARIANT_FALSE, options.Get()),
            static_cast<HRESULT>(0x80047010));
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x08, {"0", "Initialize", "ResourceName"}));
  // Close before Initialize.
  EXPECT_EQ(driver->Close(), static_cast<HRESULT>(0x8004701D));
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x0C, {}));
  // A null option string is an empty one.
  const ComBstr resource = ComBstr::Copy(L"r");
  ASSERT_EQ(driver->Initialize(resource.Get(), VARIANT_FALSE, VARIANT_FALSE, nullptr), S_OK);
  EXPECT_FALSE(driver->GetSimulateFlag());
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(Session, ASecondInitializeIsRefusedAndChangesNothing) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true, Cache=false"), S_OK);
  driver->calls.clear();
  // Both options and both flags are the opposite of the first call's, so a setting taken over
  // before the refusal would show up below.
  EXPECT_EQ(Init(*driver, L"Simulate=false, Cache=true", true, true), static_cast<HRESULT>(0x80047061));
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x1E, {}));
  EXPECT_TRUE(driver->calls.empty());
  EXPECT_TRUE(driver->Flags().simulate);
  EXPECT_FALSE(driver->Flags().cache);
  EXPECT_FALSE(driver->GetInitReset());
  EXPECT_EQ(driver->ChannelCount(), 8u);
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(Session, InterchangeCheckIsRefusedBeforeTheTraceAndTheSessionOpen) {
  DriverHandle driver = MakeDriver();
  driver->calls.clear();
  // Simulate=true does not lift the refusal. The zero trace starts and the empty call log place
  // the check ahead of both opening steps.
  EXPECT_EQ(Init(*driver, L"InterchangeCheck=true, Simulate=true"), static_cast<HRESULT>(0x8004704C));
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x13, {"True"},
                       "Interchange checking is not supported by the driver."));
  EXPECT_EQ(Trace().starts, 0);
  EXPECT_TRUE(driver->calls.empty());
  EXPECT_FALSE(driver->IsInitialized());
}

// QueryInstrumentStatus asks the instrument to clear its status, which needs the
// message-based I/O object this kind of driver does not have.
TEST_F(Session, QueryInstrumentStatusWithoutSimulationFailsAndClosesTheSession) {
  DriverHandle driver = MakeDriver();
  driver->calls.clear();
  EXPECT_EQ(Init(*driver, L"QueryInstrStatus=true"), kIoNotAvailable);
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x30, {"IO not available."}));
  // The status clear runs between OpenIO and QueryIdentity. Its GetIO fails, so the identity is
  // not read and no channel is made, but the session that OpenIO opened is closed again.
  EXPECT_EQ(driver->calls, (Calls{"OpenIO", "GetIO", "CloseIO"}));
  EXPECT_FALSE(driver->IsInitialized());
  EXPECT_EQ(driver->RefCount(), 1u);

  // Simulated, the status clear asks nothing.
  driver->calls.clear();
  ASSERT_EQ(Init(*driver, L"QueryInstrStatus=true, Simulate=true"), S_OK);
  EXPECT_EQ(driver->calls[1], "QueryIdentity");
  EXPECT_TRUE(driver->GetQueryInstrumentStatusFlag());
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(Session, AnUnsupportedModelFailsTheIdQuery) {
  DriverHandle driver = MakeDriver();
  // The script refuses the model in both sessions, so the second one succeeds only because it does
  // not ask for the ID query. The check applies to a simulated session too, and since it follows
  // OpenIO, its failure ends with CloseIO.
  driver->script.modelSupported = false;
  EXPECT_EQ(Init(*driver, L"Simulate=true", /*idQuery=*/true), static_cast<HRESULT>(0x8004705E));
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x1B, {}, "Unrecognized model: m1."));
  EXPECT_EQ(driver->calls.back(), "CloseIO");
  EXPECT_FALSE(driver->IsInitialized());
  // Without an ID query the model is not checked.
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(Session, ResetRunsTheCompleteComResetInsideInitialize) {
  DriverHandle driver = MakeDriver();
  driver->script.utilityReset = 0x00047066;  // a warning is a success and is returned
  EXPECT_EQ(Init(*driver, L"Simulate=true", false, /*reset=*/true), 0x00047066);
  // The reset is the last step to be logged, after the tree is built and OnInitialize has
  // succeeded.
  EXPECT_EQ(driver->calls.back(), "COM Reset in Reset");
  EXPECT_TRUE(driver->GetInitReset());
  EXPECT_TRUE(driver->IsInitialized());
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(Session, AFailedResetLeavesNothingAttached) {
  DriverHandle driver = MakeDriver();
  // Initialize does not pass E_FAIL on but replaces it with 0x8004705F and report 0x1C. The reset
  // comes after the tree is built, so the failure has to take the channels down again; the one
  // reference left is the test's.
  driver->script.utilityReset = E_FAIL;
  EXPECT_EQ(Init(*driver, L"Simulate=true", false, true), static_cast<HRESULT>(0x8004705F));
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x1C, {}));
  EXPECT_FALSE(driver->IsInitialized());
  EXPECT_EQ(driver->GetChildren("TestChannel"), nullptr);
  EXPECT_EQ(driver->RefCount(), 1u);
  EXPECT_EQ(Live().channels.load(), 0);
}

// After the trace starts, a failing step closes the trace file when the failing call's
// own record is complete, the way Close does; before it, nothing was opened.
TEST_F(Session, AFailureAfterTheTraceStartedClosesTheTraceFile) {
  // The last two columns follow separate rules: closePending is expected only where a trace file
  // was open, and closeIo only where OpenIO had succeeded, since a failed OpenIO leaves no session
  // to close.
  const struct {
    const char* name;
    HRESULT openIo;
    HRESULT queryIdentity;
    bool fileOpen;
    bool closePending;
    bool closeIo;
  } cases[] = {
      {"OpenIO fails, file open", E_ACCESSDENIED, S_OK, true, true, false},
      {"QueryIdentity fails, file open", S_OK, E_ABORT, true, true, true},
      {"QueryIdentity fails, no file", S_OK, E_ABORT, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once per test, not once per case, so the trace state is reset here by hand before
    // openFile is chosen.
    Trace().Reset();
    Trace().openFile = c.fileOpen;
    DriverHandle driver = MakeDriver();
    driver->script.openIo = c.openIo;
    driver->script.queryIdentity = c.queryIdentity;
    driver->calls.clear();
    EXPECT_TRUE(FAILED(Init(*driver, L"Simulate=true")));
    EXPECT_EQ(driver->GetTraceWriter()->GetClosePending(), c.closePending);
    EXPECT_EQ(driver->calls.back() == "CloseIO", c.closeIo);
    EXPECT_FALSE(driver->IsInitialized());
  }
}

TEST_F(Session, ATraceThatCannotStartEndsInitializeBeforeTheSessionOpens) {
  DriverHandle driver = MakeDriver();
  Trace().startResult = E_ACCESSDENIED;
  driver->calls.clear();
  EXPECT_EQ(Init(*driver, L"Simulate=true"), E_ACCESSDENIED);
  // The trace starts before OpenIO, so its failure is returned as it is and there is no session to
  // undo.
  EXPECT_TRUE(driver->calls.empty());
  EXPECT_FALSE(driver->GetTraceWriter()->GetClosePending());
}

TEST_F(Session, CloseSetsTheTraceToCloseAndIgnoresTheSessionsCloseResult) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  // A failing CloseIO is dropped and Close still returns S_OK, unlike a failing OnClose, whose
  // result Close returns.
  driver->script.closeIo = E_FAIL;
  EXPECT_EQ(driver->Close(), S_OK);
  EXPECT_TRUE(driver->GetTraceWriter()->GetClosePending());
  EXPECT_FALSE(driver->IsInitialized());
}

TEST_F(Session, TheDriverSetupTextOutlivesTheSession) {
  DriverHandle driver = MakeDriver();
  // The setup text keeps its own "=" and ";" characters. The second Initialize names no
  // DriverSetup, so the earlier text stays.
  ASSERT_EQ(Init(*driver, L"Simulate=true, DriverSetup=Slots=1; Model:x"), S_OK);
  ASSERT_EQ(driver->Close(), S_OK);
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  BSTR setup = nullptr;
  ASSERT_EQ(driver->CDriver::get_DriverSetup(&setup), S_OK);
  EXPECT_EQ(Text(setup), "Slots=1; Model:x");
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(Session, InitializeKeepsItsFlagArgumentsAsBooleans) {
  DriverHandle driver = MakeDriver();
  const ComBstr resource = ComBstr::Copy(L"r");
  const ComBstr options = ComBstr::Copy(L"Simulate=true");
  // 5 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE; it is taken as true because it is
  // not zero.
  ASSERT_EQ(driver->Initialize(resource.Get(), 5, 0, options.Get()), S_OK);
  EXPECT_TRUE(driver->GetInitIdQuery());
  EXPECT_FALSE(driver->GetInitReset());
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(Session, CreationAndReleaseRunTheDriverClassHooks) {
  // Create gives the caller one reference, so the single Release returns 0. The coercion list,
  // with room for 3 records, exists before any Initialize.
  TestDriver* driver = TestDriver::Create();
  EXPECT_EQ(driver->calls, (Calls{"OnFinalConstruct"}));
  ASSERT_NE(driver->GetCoercionRecords(), nullptr);
  EXPECT_EQ(driver->GetCoercionRecords()->Capacity(), 3);
  EXPECT_EQ(driver->Release(), 0u);
}

}  // namespace
