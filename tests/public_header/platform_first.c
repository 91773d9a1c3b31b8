/* A program that drives other instruments too includes the platform's VISA and IVI-C
 * headers, here before the driver's. */
#include <visa.h>
#include <ivi.h>

#include <QORBRTDSimulator.h>

#include "driver_calls.h"

ViStatus OpenOtherInstrument(ViConstString name, ViPSession vi) {
  ViSession rm = VI_NULL;
  ViStatus status = viOpenDefaultRM(&rm);
  if (status < VI_SUCCESS) return status;
  return viOpen(rm, name, VI_NO_LOCK, 2000, vi);
}
