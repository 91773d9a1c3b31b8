/* A C program's use of the public header: it must build as plain C, with every
 * warning an error. The test program calls these functions. */
#include "capi/QORBRTDSimulator.h"

#include "tests/wine/capi/c_client.h"

int CClientErrorMessageLength(ViStatus status) {
  ViChar message[256];
  if (QORBRTDSimulator_error_message(VI_NULL, status, message) != VI_SUCCESS) return -1;
  {
    int n = 0;
    while (message[n] != '\0') ++n;
    return n;
  }
}

ViStatus CClientConfigure(ViSession vi, ViConstString channel) {
  ViStatus status = QORBRTDSimulator_ConfigureTemperature(vi, channel, QORBRTDSimulatorRTDTypePT100_392,
                                                          QORBRTDSimulatorEUConversionKelvin);
  if (status != VI_SUCCESS) return status;
  return QORBRTDSimulator_SetAttributeViInt32(vi, "", QORBRTDSIMULATOR_ATTR_MODE, QORBRTDSimulatorModeTemperature);
}
