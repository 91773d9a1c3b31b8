// QORBRTDSimulator: the creatable COM class of the driver. One object is one IVI driver
// session: the framework's driver node made concrete for the RTD simulator card. The
// framework's Initialize and Close reach the card through the hooks below, which drive
// the instrument implementation layer instead of a message-based I/O object; every COM
// method ends, after its entry body, in one adaptor that calls the implementation layer
// (or the framework) and maps what the library throws to a driver error.
//
// Where the parts live:
//   qorb_rtd_simulator_driver.cpp           creation, release, identity, interface table
//   qorb_rtd_simulator_driver_hooks.cpp     the framework's hooks (OpenIO, QueryIdentity, ...)
//   qorb_rtd_simulator_driver_errors.cpp    ReportException and the library-error maps
//   qorb_rtd_simulator_driver_inherent.cpp  adaptors of the five IVI inherent interfaces
//   qorb_rtd_simulator_driver_card.cpp      adaptors of the driver's own interfaces
//   driver_adaptor.h                        the adaptor template and the type conversions
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "access/qorb_exception.h"
#include "com/channel_driver.h"
#include "com/portable/library_error_map.h"
#include "framework/driver_error_reporter.h"
#include "framework/driver_template.h"
#include "platform/com_support/com_class_info.h"
#include "platform/com_support/com_co_class.h"
#include "platform/com_support/com_error_info.h"
#include "platform/com_support/com_interface_table.h"
#include "qorb_rtd_simulator.h"  // the type library's declarations (generated)
#include "qorb_rtd_simulator_adaptors.h"
#include "qorb_rtd_simulator_shims.h"

class LibRTDSimulator;

class QORBRTDSimulator : public _Driver<QORBRTDSimulator>,
                         public CComCoClass<QORBRTDSimulator, &CLSID_QORBRTDSimulator>,
                         public ComSupportErrorInfo<QORBRTDSimulator>,
                         public ComProvideClassInfo<QORBRTDSimulator>,
                         public __IQORBRTDSimulator<QORBRTDSimulator>,
                         public __IIviDriverOperation<QORBRTDSimulator>,
                         public __IIviDriverIdentity<QORBRTDSimulator>,
                         public __IIviDriverUtility<QORBRTDSimulator>,
                         public __IQORBRTDSimulatorChannels<QORBRTDSimulator>,
                         public __IQORBRTDSimulatorPlatform<QORBRTDSimulator>,
                         public __IQORBRTDSimulatorTrigger<QORBRTDSimulator>,
                         public __IQORBRTDSimulatorCalibration<QORBRTDSimulator>,
                         public __IQORBRTDSimulatorCalibrationCard<QORBRTDSimulator>,
                         public QORBRTDSimulatorAdaptors,
                         public IChannelDriver {
 public:
  QORB_COM_DECLARE_IUNKNOWN()

  // The repeated capability below the driver, and its instances' class name.
  static constexpr const char* kChannelClassName = "QORBRTDSimulatorChannel";

  static const ComInterfaceEntry* InterfaceTable();
  static const IID* const* ErrorInfoInterfaces();
  static void GetClsid(GUID* clsid);
  // The driver node's class name, "QORBRTDSimulator", made once for the process.
  static const std::string& ClassName();

  // --- Creation and release (called by the creators) ----------------------------------
  HRESULT FinalConstruct();
  void FinalRelease();

  // --- Framework hooks ----------------------------------------------------------------
  HRESULT OnInitialize() override;
  HRESULT OnClose() override;
  HRESULT GetIO(IInstrumentIO** io) override;
  IErrorReporter* GetErrorReporter() override;
  const std::string& GetClassName() const override;
  bool IsModelSupported() const override;
  HRESULT GetPhysicalNames(const std::string& className, std::vector<std::string>* names) override;
  const RepCapDescriptor* const* GetRepCapDescriptors() const override;
  HRESULT OnFinalConstruct() override;
  void OnFinalRelease() override;
  HRESULT QueryIdentity() override;
  HRESULT OpenIO() override;
  HRESULT CloseIO() override;

  // --- For the channel class (IChannelDriver) -------------------------------------------
  // The implementation root; made at creation, so never null on a live object.
  LibRTDSimulator* GetImpRoot() override { return imp.get(); }
  // An error record of the library as the HRESULT of an IVI-COM method, with the
  // thread's error information set: S_OK for code 0; a code with a row of either map
  // reported through that row's message (warnings too, as success codes); any other
  // code as message 0x30 with the record's message text.
  HRESULT ReportException(const QORBException& record) override;
  // Reports the record through the first row of `map` with its code; *found tells
  // whether a row matched (or the code is 0). S_OK when nothing was reported.
  HRESULT ReportLibraryError(const QORBException& record, const LibraryErrorRow* map, bool* found);
  // E_OUTOFMEMORY, with message 0x14 as the thread's error information when it can
  // still be set.
  HRESULT ReportOutOfMemory() noexcept;

  // --- Adaptors of the five IVI inherent interfaces ------------------------------------
  HRESULT IIviDriver_get_DriverOperation(IIviDriverOperation** val) override;
  HRESULT IIviDriver_get_Identity(IIviDriverIdentity** val) override;
  HRESULT IIviDriver_get_Utility(IIviDriverUtility** val) override;
  HRESULT IIviDriver_Initialize(BSTR ResourceName, VARIANT_BOOL IdQuery, VARIANT_BOOL Reset,
                                BSTR OptionString) override;
  HRESULT IIviDriver_get_Initialized(VARIANT_BOOL* val) override;
  HRESULT IIviDriver_Close() override;
  HRESULT IIviDriverOperation_get_LogicalName(BSTR* val) override;
  HRESULT IIviDriverOperation_get_IoResourceDescriptor(BSTR* val) override;
  HRESULT IIviDriverOperation_get_Cache(VARIANT_BOOL* val) override;
  HRESULT IIviDriverOperation_put_Cache(VARIANT_BOOL val) override;
  HRESULT IIviDriverOperation_get_InterchangeCheck(VARIANT_BOOL* val) override;
  HRESULT IIviDriverOperation_put_InterchangeCheck(VARIANT_BOOL val) override;
  HRESULT IIviDriverOperation_get_QueryInstrumentStatus(VARIANT_BOOL* val) override;
  HRESULT IIviDriverOperation_put_QueryInstrumentStatus(VARIANT_BOOL val) override;
  HRESULT IIviDriverOperation_get_RangeCheck(VARIANT_BOOL* val) override;
  HRESULT IIviDriverOperation_put_RangeCheck(VARIANT_BOOL val) override;
  HRESULT IIviDriverOperation_get_RecordCoercions(VARIANT_BOOL* val) override;
  HRESULT IIviDriverOperation_put_RecordCoercions(VARIANT_BOOL val) override;
  HRESULT IIviDriverOperation_get_Simulate(VARIANT_BOOL* val) override;
  HRESULT IIviDriverOperation_put_Simulate(VARIANT_BOOL val) override;
  HRESULT IIviDriverOperation_get_DriverSetup(BSTR* val) override;
  HRESULT IIviDriverOperation_InvalidateAllAttributes() override;
  HRESULT IIviDriverOperation_ClearInterchangeWarnings() override;
  HRESULT IIviDriverOperation_GetNextInterchangeWarning(BSTR* val) override;
  HRESULT IIviDriverOperation_ResetInterchangeCheck() override;
  HRESULT IIviDriverOperation_GetNextCoercionRecord(BSTR* val) override;
  HRESULT IIviComponentIdentity_get_Description(BSTR* val) override;
  HRESULT IIviComponentIdentity_get_Revision(BSTR* val) override;
  HRESULT IIviComponentIdentity_get_Vendor(BSTR* val) override;
  HRESULT IIviDriverIdentity_get_InstrumentManufacturer(BSTR* val) override;
  HRESULT IIviDriverIdentity_get_InstrumentModel(BSTR* val) override;
  HRESULT IIviDriverIdentity_get_InstrumentFirmwareRevision(BSTR* val) override;
  HRESULT IIviDriverIdentity_get_Identifier(BSTR* val) override;
  HRESULT IIviDriverIdentity_get_SupportedInstrumentModels(BSTR* val) override;
  HRESULT IIviDriverIdentity_get_SpecificationMajorVersion(long* val) override;
  HRESULT IIviDriverIdentity_get_SpecificationMinorVersion(long* val) override;
  HRESULT IIviDriverIdentity_get_GroupCapabilities(BSTR* val) override;
  HRESULT IIviDriverUtility_Reset() override;
  HRESULT IIviDriverUtility_ResetWithDefaults() override;
  HRESULT IIviDriverUtility_Disable() override;
  HRESULT IIviDriverUtility_SelfTest(long* TestResult, BSTR* TestMessage) override;
  HRESULT IIviDriverUtility_ErrorQuery(long* ErrorCode, BSTR* ErrorMessage) override;
  HRESULT IIviDriverUtility_LockObject() override;
  HRESULT IIviDriverUtility_UnlockObject() override;

  // --- Adaptors of the driver's own interfaces ------------------------------------------
  HRESULT IQORBRTDSimulator_Initiate() override;
  HRESULT IQORBRTDSimulator_Abort() override;
  HRESULT IQORBRTDSimulator_get_BackplaneFailsafe(VARIANT_BOOL* Val) override;
  HRESULT IQORBRTDSimulator_get_Channels(IQORBRTDSimulatorChannels** Val) override;
  HRESULT IQORBRTDSimulator_get_Platform(IQORBRTDSimulatorPlatform** Val) override;
  HRESULT IQORBRTDSimulator_get_Trigger(IQORBRTDSimulatorTrigger** Val) override;
  HRESULT IQORBRTDSimulator_get_Calibration(IQORBRTDSimulatorCalibration** Val) override;
  HRESULT IQORBRTDSimulator_get_Mode(QORBRTDSimulatorModeEnum* Val) override;
  HRESULT IQORBRTDSimulator_put_Mode(QORBRTDSimulatorModeEnum val) override;
  HRESULT IQORBRTDSimulator_get_Delay(long* Val) override;
  HRESULT IQORBRTDSimulator_put_Delay(long val) override;
  HRESULT IQORBRTDSimulatorChannels_get_Count(long* Val) override;
  HRESULT IQORBRTDSimulatorChannels_get_Name(long Index, BSTR* Val) override;
  HRESULT IQORBRTDSimulatorChannels_get_Item(BSTR Name, IQORBRTDSimulatorChannel** Val) override;
  HRESULT IQORBRTDSimulatorPlatform_CloseLogFile() override;
  HRESULT IQORBRTDSimulatorPlatform_OpenLogFile(BSTR FileName, BSTR AccessMode) override;
  HRESULT IQORBRTDSimulatorPlatform_get_SerialNumber(BSTR* Val) override;
  HRESULT IQORBRTDSimulatorTrigger_SendSoftwareTrigger() override;
  HRESULT IQORBRTDSimulatorTrigger_get_TriggerInput(QORBRTDSimulatorTriggerInputEnum* Val) override;
  HRESULT IQORBRTDSimulatorTrigger_put_TriggerInput(QORBRTDSimulatorTriggerInputEnum val) override;
  HRESULT IQORBRTDSimulatorTrigger_get_TriggerOutput(
      QORBRTDSimulatorTriggerOutputEnum* Val) override;
  HRESULT IQORBRTDSimulatorTrigger_put_TriggerOutput(
      QORBRTDSimulatorTriggerOutputEnum val) override;
  HRESULT IQORBRTDSimulatorTrigger_get_TriggerOutputReferenceChannel(BSTR* Val) override;
  HRESULT IQORBRTDSimulatorTrigger_put_TriggerOutputReferenceChannel(BSTR val) override;
  HRESULT IQORBRTDSimulatorCalibration_Load(long CalibrationSet) override;
  HRESULT IQORBRTDSimulatorCalibration_Save(long CalibrationSet, long Password) override;
  HRESULT IQORBRTDSimulatorCalibration_Read(BSTR ChannelName,
                                            QORBRTDSimulatorCalibrationConstantEnum Type,
                                            double* Value) override;
  HRESULT IQORBRTDSimulatorCalibration_Write(BSTR ChannelName,
                                             QORBRTDSimulatorCalibrationConstantEnum Type,
                                             double Value) override;
  HRESULT IQORBRTDSimulatorCalibration_ReadFile(long CalibrationSet, BSTR* String) override;
  HRESULT IQORBRTDSimulatorCalibration_WriteFile(long CalibrationSet, long Password,
                                                 BSTR Data) override;
  HRESULT IQORBRTDSimulatorCalibration_get_CalMode(VARIANT_BOOL* Val) override;
  HRESULT IQORBRTDSimulatorCalibration_put_CalMode(VARIANT_BOOL val) override;
  HRESULT IQORBRTDSimulatorCalibration_get_Card(IQORBRTDSimulatorCalibrationCard** Val) override;
  HRESULT IQORBRTDSimulatorCalibrationCard_get_BackplaneConnectionEnabled(
      VARIANT_BOOL* Val) override;
  HRESULT IQORBRTDSimulatorCalibrationCard_put_BackplaneConnectionEnabled(
      VARIANT_BOOL val) override;
  HRESULT IQORBRTDSimulatorCalibrationCard_get_BackplaneConnectionChannel(BSTR* Val) override;
  HRESULT IQORBRTDSimulatorCalibrationCard_put_BackplaneConnectionChannel(BSTR val) override;
  HRESULT IQORBRTDSimulatorCalibrationCard_get_RawDac(BSTR Channel, long* Val) override;
  HRESULT IQORBRTDSimulatorCalibrationCard_put_RawDac(BSTR Channel, long val) override;
  HRESULT IQORBRTDSimulatorCalibrationCard_get_RawDigipot(BSTR Channel, long* Val) override;
  HRESULT IQORBRTDSimulatorCalibrationCard_put_RawDigipot(BSTR Channel, long val) override;
  HRESULT IQORBRTDSimulatorCalibrationCard_get_VoltageGain(
      BSTR Channel, QORBRTDSimulatorCalibrationGainEnum* Val) override;
  HRESULT IQORBRTDSimulatorCalibrationCard_put_VoltageGain(
      BSTR Channel, QORBRTDSimulatorCalibrationGainEnum val) override;
  HRESULT IQORBRTDSimulatorCalibrationCard_get_CurrentGain(
      BSTR Channel, QORBRTDSimulatorCalibrationGainEnum* Val) override;
  HRESULT IQORBRTDSimulatorCalibrationCard_put_CurrentGain(
      BSTR Channel, QORBRTDSimulatorCalibrationGainEnum val) override;
  HRESULT IQORBRTDSimulatorCalibrationCard_get_RawVoltage(BSTR Channel, long* Val) override;
  HRESULT IQORBRTDSimulatorCalibrationCard_get_RawCurrent(BSTR Channel, long* Val) override;

 protected:
  QORBRTDSimulator();
  ~QORBRTDSimulator() override;

 private:
  // Whether an adaptor keeps the status the implementation operation returns as its
  // error record's code (a negative one then reports as an error) or drops it.
  enum class Status { kIgnored, kKept };

  // The adaptor template: `work` converts the inputs, calls the implementation layer,
  // converts and stores the outputs, and returns the operation's status. A QORBException
  // becomes the error record; the record goes through ReportException. Nothing thrown
  // leaves: std::bad_alloc ends in ReportOutOfMemory, anything else in E_UNEXPECTED.
  template <class Work>
  HRESULT Adapt(Status status, Work&& work) noexcept;
  // A framework call under the same guard (the framework throws std::bad_alloc).
  template <class Call>
  HRESULT Guarded(Call&& call) noexcept;
  // Hands out another interface of this object.
  HRESULT Facet(REFIID iid, void** out);

  std::unique_ptr<CQORBRTDSimulatorErrorReporter> reporter;
  bool idQuery = false;  // the IdQuery and Reset arguments of the latest Initialize
  bool reset = false;
  std::unique_ptr<LibRTDSimulator> imp;
};
