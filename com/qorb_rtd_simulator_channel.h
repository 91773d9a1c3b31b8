// QORBRTDSimulatorChannel: the COM object of one channel of the card ("CH1" onward),
// made by the framework for the driver object when Initialize builds the node tree and
// reached by clients through the driver's channel collection. It cannot be created
// through COM and cannot be aggregated.
//
// Every method runs its entry body (the generated shims) and ends in one adaptor here,
// which finds the implementation layer's channel of this object's name on every call
// and maps its errors through the driver object (IChannelDriver), so that a channel
// error reads exactly like the same error on the driver object.
#pragma once

#include <windows.h>

#include <string>

#include "framework/rep_cap_descriptor.h"
#include "framework/rep_cap_template.h"
#include "platform/com_support/com_co_class.h"
#include "platform/com_support/com_error_info.h"
#include "platform/com_support/com_interface_table.h"
#include "qorb_rtd_simulator_channel_adaptors.h"
#include "qorb_rtd_simulator_channel_shims.h"

class IChannelDriver;
class LibRTDSimulatorChannel;
class QORBRTDSimulator;

class QORBRTDSimulatorChannel
    : public _RepCap<QORBRTDSimulatorChannel>,
      public CComCoClass<QORBRTDSimulatorChannel, &CLSID_QORBRTDSimulatorChannel>,
      public ComSupportErrorInfo<QORBRTDSimulatorChannel>,
      public __IQORBRTDSimulatorChannel<QORBRTDSimulatorChannel>,
      public __IQORBRTDSimulatorChannelPreset<QORBRTDSimulatorChannel>,
      public __IQORBRTDSimulatorChannelRamp<QORBRTDSimulatorChannel>,
      public QORBRTDSimulatorChannelAdaptors {
 public:
  using DriverClass = QORBRTDSimulator;
  static constexpr bool kAggregatable = false;
  QORB_COM_DECLARE_IUNKNOWN()

  static const ComInterfaceEntry* InterfaceTable();
  static const IID* const* ErrorInfoInterfaces();
  static const std::string& ClassName();  // "QORBRTDSimulatorChannel"
  // The driver class's repeated capability: its factory is CreateForTree; no static names.
  static const RepCapDescriptor kDescriptor;

  // --- Framework hooks (the I/O object and the error reporter are the driver's) ---------
  HRESULT OnInitialize() override { return S_OK; }
  HRESULT OnClose() override { return S_OK; }
  const std::string& GetClassName() const override { return ClassName(); }
  const RepCapDescriptor* const* GetRepCapDescriptors() const override;  // none
  // Detaching waits for a call in progress on this object, so that a call never loses
  // its driver half way.
  void SetDriver(CDriver* driver) override;

  // The implementation layer's channel of this object's name, looked up on every call.
  // Throws QORBException for a name the layer does not know.
  LibRTDSimulatorChannel* GetImpChannel();

  // --- Adaptors (QORBRTDSimulatorChannelAdaptors) ------------------------------------
  HRESULT IQORBRTDSimulatorChannel_ConfigureTemperature(
      QORBRTDSimulatorRTDTypeEnum RTDType, QORBRTDSimulatorEUConversionEnum EUConversion) override;
  HRESULT IQORBRTDSimulatorChannel_GetCoefficients(SAFEARRAY** RTD) override;
  HRESULT IQORBRTDSimulatorChannel_ResetOverCurrent() override;
  HRESULT IQORBRTDSimulatorChannel_get_Enabled(VARIANT_BOOL* Val) override;
  HRESULT IQORBRTDSimulatorChannel_put_Enabled(VARIANT_BOOL val) override;
  HRESULT IQORBRTDSimulatorChannel_get_EUConversion(QORBRTDSimulatorEUConversionEnum* Val) override;
  HRESULT IQORBRTDSimulatorChannel_put_EUConversion(QORBRTDSimulatorEUConversionEnum val) override;
  HRESULT IQORBRTDSimulatorChannel_get_LatchedOverCurrent(VARIANT_BOOL* Val) override;
  HRESULT IQORBRTDSimulatorChannel_get_MeasuredCurrent(double* Val) override;
  HRESULT IQORBRTDSimulatorChannel_get_MeasuredResistance(double* Val) override;
  HRESULT IQORBRTDSimulatorChannel_get_Output(double* Val) override;
  HRESULT IQORBRTDSimulatorChannel_put_Output(double val) override;
  HRESULT IQORBRTDSimulatorChannel_get_OverCurrent(VARIANT_BOOL* Val) override;
  HRESULT IQORBRTDSimulatorChannel_get_Preset(IQORBRTDSimulatorChannelPreset** Val) override;
  HRESULT IQORBRTDSimulatorChannel_get_RTDType(QORBRTDSimulatorRTDTypeEnum* Val) override;
  HRESULT IQORBRTDSimulatorChannel_put_RTDType(QORBRTDSimulatorRTDTypeEnum val) override;
  HRESULT IQORBRTDSimulatorChannel_get_Ramp(IQORBRTDSimulatorChannelRamp** Val) override;
  HRESULT IQORBRTDSimulatorChannelPreset_GetPresetPoints(SAFEARRAY** PresetPoints) override;
  HRESULT IQORBRTDSimulatorChannelPreset_PutPresetPoints(SAFEARRAY** PresetPoints) override;
  HRESULT IQORBRTDSimulatorChannelPreset_get_Mode(QORBRTDSimulatorPresetModeEnum* Val) override;
  HRESULT IQORBRTDSimulatorChannelPreset_put_Mode(QORBRTDSimulatorPresetModeEnum val) override;
  HRESULT IQORBRTDSimulatorChannelRamp_Configure(double EndResistance, double RampTime,
                                                 double TriggerOutputLevel) override;
  HRESULT IQORBRTDSimulatorChannelRamp_get_EndResistance(double* Val) override;
  HRESULT IQORBRTDSimulatorChannelRamp_put_EndResistance(double val) override;
  HRESULT IQORBRTDSimulatorChannelRamp_get_RampTime(double* Val) override;
  HRESULT IQORBRTDSimulatorChannelRamp_put_RampTime(double val) override;
  HRESULT IQORBRTDSimulatorChannelRamp_get_TriggerOutputLevel(double* Val) override;
  HRESULT IQORBRTDSimulatorChannelRamp_put_TriggerOutputLevel(double val) override;

 protected:
  QORBRTDSimulatorChannel() = default;
  ~QORBRTDSimulatorChannel() override = default;

 private:
  // The driver object this channel belongs to, as a channel needs it; the entry body has
  // made sure there is one, and detaching waits for the call to end.
  IChannelDriver& DriverObject() const;
  // The channel adaptor pattern: call runs against the implementation channel inside a
  // handler for the library's error, which the driver object maps.
  template <class Call>
  HRESULT Adapt(Call call);
  // GetCoefficients and GetPresetPoints: the list the call fills becomes a new array.
  template <class Fill>
  HRESULT ReturnArray(SAFEARRAY** callerArray, Fill fill);

  // The attached driver object as a channel needs it; set and cleared with the driver
  // link, under the object's lock like every call that reads it.
  IChannelDriver* channelDriver_ = nullptr;
};
