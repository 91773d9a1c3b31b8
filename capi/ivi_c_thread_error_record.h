// CIviCThreadErrorRecord: the calling thread's error record, kept by the driver itself
// for as long as the IVI-C session component, which keeps error records, cannot be
// loaded. No session can exist then, so every handle reads this record, as VI_NULL
// reads its thread's record in the component. It starts as code 0 and "".
#pragma once

#include "capi/driver_declarations.h"

class CIviCThreadErrorRecord {
 public:
  // Replaces the record; a null text records "". Quietly does nothing where no
  // memory is left for it.
  static void Set(ViStatus code, ViConstString text);
  // The code into *code (when code is not null) and the text into text by the text copy
  // rule (bufferSize bytes); returns the copy's result.
  static ViStatus Get(ViInt32 bufferSize, ViStatus* code, ViChar* text);
  static void Clear();
};
