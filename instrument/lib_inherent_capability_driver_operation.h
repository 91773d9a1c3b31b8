// Session options, DriverSetup text, resource descriptor, coercion and
// interchange records: the driver-operation group of the inherent capabilities.
#pragma once

#include <cstdint>
#include <string>

#include "instrument/read_only_property.h"
#include "instrument/read_write_property.h"

// Methods return a status code, and getters deliver their value through the pointer. The
// properties offer the same accessors under one name, but this class binds none of them: a derived
// class has to do so, as ImpRTDSimulatorPreset does with Mode.
class LibInherentCapabilityDriverOperation {
 public:
  // Virtual, so an implementation can be deleted through a pointer to this interface.
  virtual ~LibInherentCapabilityDriverOperation() = default;

  // The five methods without a get_ or put_ prefix have no property counterpart.
  virtual std::int32_t ClearInterchangeWarnings() = 0;
  virtual std::int32_t GetNextCoercionRecord(std::string* val) = 0;
  virtual std::int32_t GetNextInterchangeWarning(std::string* val) = 0;
  virtual std::int32_t InvalidateAllAttributes() = 0;
  virtual std::int32_t ResetInterchangeCheck() = 0;
  // This getter and the next two have no put_ partner, which is why their properties are
  // read-only.
  virtual std::int32_t get_DriverSetup(std::string* val) = 0;
  virtual std::int32_t get_IoResourceDescriptor(std::string* val) = 0;
  virtual std::int32_t get_LogicalName(std::string* val) = 0;
  virtual std::int32_t get_InterchangeCheck(bool* val) = 0;
  virtual std::int32_t put_InterchangeCheck(bool val) = 0;
  virtual std::int32_t get_Cache(bool* val) = 0;
  virtual std::int32_t put_Cache(bool val) = 0;
  virtual std::int32_t get_QueryInstrumentStatus(bool* val) = 0;
  virtual std::int32_t put_QueryInstrumentStatus(bool val) = 0;
  virtual std::int32_t get_RangeCheck(bool* val) = 0;
  virtual std::int32_t put_RangeCheck(bool val) = 0;
  virtual std::int32_t get_RecordCoercions(bool* val) = 0;
  virtual std::int32_t put_RecordCoercions(bool val) = 0;
  virtual std::int32_t get_Simulate(bool* val) = 0;
  // Can fail: the card's override passes on the session's refusal to leave simulation.
  virtual std::int32_t put_Simulate(bool val) = 0;

  // The owner type is this interface, so bound accessors are virtual and reach the
  // implementation's overrides.
  ReadOnlyProperty<LibInherentCapabilityDriverOperation, std::string> DriverSetup;
  ReadOnlyProperty<LibInherentCapabilityDriverOperation, std::string> IoResourceDescriptor;
  ReadOnlyProperty<LibInherentCapabilityDriverOperation, std::string> LogicalName;
  ReadWriteProperty<LibInherentCapabilityDriverOperation, bool> InterchangeCheck;
  ReadWriteProperty<LibInherentCapabilityDriverOperation, bool> Cache;
  ReadWriteProperty<LibInherentCapabilityDriverOperation, bool> QueryInstrumentStatus;
  ReadWriteProperty<LibInherentCapabilityDriverOperation, bool> RangeCheck;
  ReadWriteProperty<LibInherentCapabilityDriverOperation, bool> RecordCoercions;
  ReadWriteProperty<LibInherentCapabilityDriverOperation, bool> Simulate;
};
