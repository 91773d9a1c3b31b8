// The driver's COM declarations and the public C header together, in the one order in
// which both can be included (the public header leaves the shared enumerations to the
// COM declarations when they come first).
#pragma once

#include "qorb_rtd_simulator.h"

#include "capi/QORBRTDSimulator.h"
