// Generic driver-operation capability: reads and writes the library's option
// record and the session's simulate flag; keeps nothing of its own.
#pragma once

#include "instrument/lib_inherent_capability_driver_operation.h"

// Forward declarations are enough because this header uses the two types only as reference
// parameters and pointers; a source that touches their members must include the full headers.
class LibrarySession;
class ImpRTDSimulatorState;

class ImpInherentCapabilityDriverOperation : public LibInherentCapabilityDriverOperation {
 public:
  ImpInherentCapabilityDriverOperation(LibrarySession& session, ImpRTDSimulatorState& state);

  std::int32_t ClearInterchangeWarnings() override;
  std::int32_t GetNextCoercionRecord(std::string* val) override;
  std::int32_t GetNextInterchangeWarning(std::string* val) override;
  std::int32_t InvalidateAllAttributes() override;
  std::int32_t ResetInterchangeCheck() override;
  std::int32_t get_DriverSetup(std::string* val) override;
  std::int32_t get_IoResourceDescriptor(std::string* val) override;
  std::int32_t get_LogicalName(std::string* val) override;
  std::int32_t get_InterchangeCheck(bool* val) override;
  std::int32_t put_InterchangeCheck(bool val) override;
  std::int32_t get_Cache(bool* val) override;
  std::int32_t put_Cache(bool val) override;
  std::int32_t get_QueryInstrumentStatus(bool* val) override;
  std::int32_t put_QueryInstrumentStatus(bool val) override;
  std::int32_t get_RangeCheck(bool* val) override;
  std::int32_t put_RangeCheck(bool val) override;
  std::int32_t get_RecordCoercions(bool* val) override;
  std::int32_t put_RecordCoercions(bool val) override;
  std::int32_t get_Simulate(bool* val) override;
  // ApplyOptionDefaults in the utility capability does not write the simulate flag, so that step
  // leaves a value set here in place.
  std::int32_t put_Simulate(bool val) override;

 protected:
  // Plain pointers to objects owned elsewhere, so the session and the state must both outlive this
  // object. ImpRTDSimulator::DeleteMembers keeps to this by destroying the capability objects
  // before it releases the state.
  LibrarySession* session;
  ImpRTDSimulatorState* state;
};
