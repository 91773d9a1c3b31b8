/* A program that drives other instruments too includes the platform's VISA and IVI-C
 * headers, here after the driver's. */
#include <QORBRTDSimulator.h>

#include <ivi.h>
#include <visa.h>

#include "driver_calls.h"

ViStatus OpenOtherInstrument(ViConstString name, ViPSession vi) {
  ViSession rm = VI_NULL;
  ViStatus status = viOpenDefaultRM(&rm);
  if (status < VI_SUCCESS) return status;
  return viOpen(rm, name, VI_NO_LOCK, 2000, vi);
}
