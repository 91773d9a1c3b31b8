// The six IVI session options. A default-constructed value holds the defaults that every
// Initialize starts from.
#pragma once

struct InitOptionFlags {
  bool cache = true;
  bool interchangeCheck = false;
  bool queryInstrumentStatus = false;
  bool rangeCheck = true;
  bool recordCoercions = false;
  bool simulate = false;
};
