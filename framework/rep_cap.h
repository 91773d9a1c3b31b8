// A repeated-capability node (one channel, say): while attached it answers every
// session-wide question by asking the driver, so that its COM methods read like those of
// the driver object. Detached (after Close) it reaches nothing: flags read false, texts
// empty, pointers null.
#pragma once

#include <cstdint>
#include <string>

#include "framework/node.h"

class CRepCap : public CNode {
 public:
  // The instance's name as the driver gives it ("CH1") and its 0-based position among
  // the instances of its class.
  const std::string& GetPhysicalName() const { return physicalName; }
  std::int32_t GetIndex() const { return index; }
  void SetPhysicalName(const std::string& name) { physicalName = name; }
  void SetIndex(std::int32_t position) { index = position; }

  // --- Forwarded to the driver while attached ---------------------------------------
  CDriver* GetDriver() const override;
  CDriver* GetRoot() const override;
  bool IsInitialized() const override;  // attached to a driver
  CTraceWriter* GetTraceWriter() const override;
  std::string GetInstrumentModel() const override;
  std::string GetResourceDescriptor() const override;
  std::string GetInitOption(const std::string& name) const override;
  std::string GetDriverSetupOption(const std::string& name) const override;
  bool GetInitialSettingBool(const std::string& name, bool* value) const override;
  bool GetInitialSettingDouble(const std::string& name, double* value) const override;
  bool GetInitialSettingLong(const std::string& name, std::int32_t* value) const override;
  bool GetInitialSettingString(const std::string& name, std::string* value) const override;
  bool GetInitialSetting(const std::string& name, VARIANT* value) const override;
  std::string VirtualToPhysicalName(const std::string& name) const override;
  std::string PhysicalToVirtualName(const std::string& name) const override;
  std::string GetRepCapInstanceName(const std::string& repCapName,
                                    const std::string& physicalName) const override;
  bool GetCacheFlag() const override;
  bool GetInterchangeCheckFlag() const override;
  bool GetQueryInstrumentStatusFlag() const override;
  bool GetRangeCheckFlag() const override;
  bool GetRecordCoercionsFlag() const override;
  bool GetSimulateFlag() const override;
  CoercionRecordList* GetCoercionRecords() const override;
  HRESULT PollInstrumentError() override;  // S_OK when detached
  HRESULT GetCallContext(const CCallContext** context) override;  // E_FAIL when detached

  // "<parent's full name>.<class>[<virtual or physical name>]", kept once computed.
  std::string GetFullName() override;

 private:
  std::string physicalName;
  std::int32_t index = 0;
  std::string fullName;
};
