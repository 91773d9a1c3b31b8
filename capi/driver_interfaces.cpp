/*
 * Gives the GetDriverInterface template one plainly named function per COM interface, where the
 * pointer type of out alone selects the interface requested from the session's driver.
 */
#include "capi/driver_interfaces.h"

ViStatus GetIdentityInterface(ViSession vi, ComPtr<IIviDriverIdentity>* out) {
  return GetDriverInterface(vi, out);
}
ViStatus GetOperationInterface(ViSession vi, ComPtr<IIviDriverOperation>* out) {
  return GetDriverInterface(vi, out);
}
ViStatus GetUtilityInterface(ViSession vi, ComPtr<IIviDriverUtility>* out) {
  return GetDriverInterface(vi, out);
}
ViStatus GetRootInterface(ViSession vi, ComPtr<IQORBRTDSimulator>* out) {
  return GetDriverInterface(vi, out);
}
ViStatus GetCalibrationInterface(ViSession vi, ComPtr<IQORBRTDSimulatorCalibration>* out) {
  return GetDriverInterface(vi, out);
}
ViStatus GetCalibrationCardInterface(ViSession vi, ComPtr<IQORBRTDSimulatorCalibrationCard>* out) {
  return GetDriverInterface(vi, out);
}
// GetChannelInterfaces calls this once per selected path, so the driver is fetched and queried
// anew for each. A warning status still leaves the reference in out.
ViStatus GetChannelsInterface(ViSession vi, ComPtr<IQORBRTDSimulatorChannels>* out) {
  return GetDriverInterface(vi, out);
}
ViStatus GetPlatformInterface(ViSession vi, ComPtr<IQORBRTDSimulatorPlatform>* out) {
  return GetDriverInterface(vi, out);
}
ViStatus GetTriggerInterface(ViSession vi, ComPtr<IQORBRTDSimulatorTrigger>* out) {
  return GetDriverInterface(vi, out);
}
