// The driver object's interfaces, looked up per call: fetch the session's driver,
// ask it for one interface, map the answer. On 0 the caller owns the reference.
#pragma once

#include "capi/session_bridge.h"
#include "capi/status_conversion.h"

template <class I>
ViStatus GetDriverInterface(ViSession vi, ComPtr<I>* out) {
  out->Reset();
  ComPtr<IUnknown> driver;
  ViStatus status = GetDriverUnknown(vi, &driver);
  if (status != VI_SUCCESS) return status;
  ClearComErrorInfo();
  status = HResultToViStatus(vi, driver.As(out));
  // A mapped warning still leaves the interface with the caller.
  if (status < VI_SUCCESS) out->Reset();
  return status;
}

ViStatus GetIdentityInterface(ViSession vi, ComPtr<IIviDriverIdentity>* out);
ViStatus GetOperationInterface(ViSession vi, ComPtr<IIviDriverOperation>* out);
ViStatus GetUtilityInterface(ViSession vi, ComPtr<IIviDriverUtility>* out);
ViStatus GetRootInterface(ViSession vi, ComPtr<IQORBRTDSimulator>* out);
ViStatus GetCalibrationInterface(ViSession vi, ComPtr<IQORBRTDSimulatorCalibration>* out);
ViStatus GetCalibrationCardInterface(ViSession vi, ComPtr<IQORBRTDSimulatorCalibrationCard>* out);
ViStatus GetChannelsInterface(ViSession vi, ComPtr<IQORBRTDSimulatorChannels>* out);
ViStatus GetPlatformInterface(ViSession vi, ComPtr<IQORBRTDSimulatorPlatform>* out);
ViStatus GetTriggerInterface(ViSession vi, ComPtr<IQORBRTDSimulatorTrigger>* out);
