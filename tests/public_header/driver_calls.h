/* What a test program does with the driver's header: its types, status macros,
 * attribute IDs, enumeration values and functions. The checks include it last, after
 * their headers in the order each one tries. */
#ifndef QORB_TESTS_PUBLIC_HEADER_DRIVER_CALLS_H
#define QORB_TESTS_PUBLIC_HEADER_DRIVER_CALLS_H

ViStatus ConfigureCard(ViRsrc resource, ViReal64 ohms) {
  ViSession vi = VI_NULL;
  ViBoolean simulate = VI_FALSE;
  ViChar message[256];
  ViStatus status = QORBRTDSimulator_InitWithOptions(resource, VI_TRUE, VI_FALSE, "Simulate=1", &vi);
  if (status < VI_SUCCESS) {
    QORBRTDSimulator_error_message(VI_NULL, status, message);
    return status == VI_ERROR ? VI_ERROR : status;
  }
  status = QORBRTDSimulator_GetAttributeViBoolean(vi, "", IVI_ATTR_SIMULATE, &simulate);
  if (status == VI_SUCCESS && simulate == VI_TRUE) {
    status = QORBRTDSimulator_SetAttributeViInt32(vi, "", QORBRTDSIMULATOR_ATTR_MODE,
                                                  QORBRTDSimulatorModeResistance);
  }
  if (status == VI_SUCCESS) {
    status = QORBRTDSimulator_SetAttributeViReal64(vi, "CH1,CH3", QORBRTDSIMULATOR_ATTR_OUTPUT, ohms);
  }
  QORBRTDSimulator_close(vi);
  return status;
}

#endif
