/* Every exported function that takes a channel, and every channel attribute, as
 * tables for C test programs; generated from the export table and the public header
 * (tools/codegen/capi_channel_calls.py), so that they follow both. */
#pragma once

#include "capi/QORBRTDSimulator.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One exported function, called on one channel of a session with a valid value of
 * the card's for each of its other parameters; its status. */
typedef struct {
  const char* name; /* after the prefix QORBRTDSimulator_ */
  ViStatus (*call)(ViSession vi, ViConstString channel);
} CChannelFunction;

typedef enum { kCAttrBoolean, kCAttrInt32, kCAttrReal64, kCAttrTypeCount } CAttributeType;

typedef struct {
  const char* name; /* after the prefix QORBRTDSIMULATOR_ATTR_ */
  ViAttr id;
  CAttributeType type;
  int writable;
} CChannelAttribute;

extern const CChannelFunction kCChannelFunctions[];
extern const int kCChannelFunctionCount;
extern const CChannelAttribute kCChannelAttributes[];
extern const int kCChannelAttributeCount;

#ifdef __cplusplus
}
#endif
