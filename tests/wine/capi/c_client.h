// Functions of c_client.c, a C translation unit of the test program.
#pragma once

#include "capi/QORBRTDSimulator.h"

#ifdef __cplusplus
extern "C" {
#endif

int CClientErrorMessageLength(ViStatus status);
ViStatus CClientConfigure(ViSession vi, ViConstString channel);

#ifdef __cplusplus
}
#endif
