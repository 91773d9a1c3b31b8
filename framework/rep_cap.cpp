/*
 * Answers a repeated-capability node's session questions by passing them to the driver it is
 * linked to. GetDriver follows the link, GetRoot builds on it, and the forwarded queries go
 * through GetRoot on each call, so attaching or detaching takes effect at once. The full name is
 * the one answer stored here, and only when it was computed while attached.
 */
#include "framework/rep_cap.h"

#include "framework/driver.h"
#include "framework/portable/node_names.h"

// The link is read once into a local, so the null test and the call use the same pointer. The
// result carries no reference of its own for the caller to release.
CDriver* CRepCap::GetDriver() const {
  CDriver* link = DriverLink();
  return link != nullptr ? link->GetDriver() : nullptr;
}

CDriver* CRepCap::GetRoot() const { return GetDriver(); }

// Tests the link alone and does not ask the driver about its own state.
bool CRepCap::IsInitialized() const { return DriverLink() != nullptr; }

// Callers must be ready for null, which is the answer of a detached node.
CTraceWriter* CRepCap::GetTraceWriter() const {
  const CDriver* root = GetRoot();
  return root != nullptr ? root->GetTraceWriter() : nullptr;
}

// Each forwarded query: the root's answer while attached, else the detached answer.
#define QORB_FORWARD(detached, call)     \
  const CDriver* root = GetRoot();       \
  return root != nullptr ? root->call : detached

// The macro supplies the whole function body, including a local named root, so it can stand only
// once in a function.
std::string CRepCap::GetInstrumentModel() const { QORB_FORWARD(std::string(), GetInstrumentModel()); }
std::string CRepCap::GetResourceDescriptor() const {
  QORB_FORWARD(std::string(), GetResourceDescriptor());
}
std::string CRepCap::GetInitOption(const std::string& name) const {
  QORB_FORWARD(std::string(), GetInitOption(name));
}
std::string CRepCap::GetDriverSetupOption(const std::string& name) const {
  QORB_FORWARD(std::string(), GetDriverSetupOption(name));
}
// The false of a detached node leaves *value unwritten, so a caller must test the result before
// reading it. The other setting getters behave alike.
bool CRepCap::GetInitialSettingBool(const std::string& name, bool* value) const {
  QORB_FORWARD(false, GetInitialSettingBool(name, value));
}
bool CRepCap::GetInitialSettingDouble(const std::string& name, double* value) const {
  QORB_FORWARD(false, GetInitialSettingDouble(name, value));
}
bool CRepCap::GetInitialSettingLong(const std::string& name, std::int32_t* value) const {
  QORB_FORWARD(false, GetInitialSettingLong(name, value));
}
bool CRepCap::GetInitialSettingString(const std::string& name, std::string* value) const {
  QORB_FORWARD(false, GetInitialSettingString(name, value));
}
bool CRepCap::GetInitialSetting(const std::string& name, VARIANT* value) const {
  QORB_FORWARD(false, GetInitialSetting(name, value));
}
// Detached, both name conversions give an empty text and not the name passed in.
std::string CRepCap::VirtualToPhysicalName(const std::string& name) const {
  QORB_FORWARD(std::string(), VirtualToPhysicalName(name));
}
std::string CRepCap::PhysicalToVirtualName(const std::string& name) const {
  QORB_FORWARD(std::string(), PhysicalToVirtualName(name));
}
std::string CRepCap::GetRepCapInstanceName(const std::string& repCapName,
                                           const std::string& physical) const {
  QORB_FORWARD(std::string(), GetRepCapInstanceName(repCapName, physical));
}
bool CRepCap::GetCacheFlag() const { QORB_FORWARD(false, GetCacheFlag()); }
bool CRepCap::GetInterchangeCheckFlag() const { QORB_FORWARD(false, GetInterchangeCheckFlag()); }
bool CRepCap::GetQueryInstrumentStatusFlag() const {
  QORB_FORWARD(false, GetQueryInstrumentStatusFlag());
}
bool CRepCap::GetRangeCheckFlag() const { QORB_FORWARD(false, GetRangeCheckFlag()); }
bool CRepCap::GetRecordCoercionsFlag() const { QORB_FORWARD(false, GetRecordCoercionsFlag()); }
bool CRepCap::GetSimulateFlag() const { QORB_FORWARD(false, GetSimulateFlag()); }
CoercionRecordList* CRepCap::GetCoercionRecords() const {
  QORB_FORWARD(nullptr, GetCoercionRecords());
}

#undef QORB_FORWARD

// Written out because the macro holds the driver as const, while this call and the next need it
// mutable.
HRESULT CRepCap::PollInstrumentError() {
  CDriver* root = GetRoot();
  return root != nullptr ? root->PollInstrumentError() : S_OK;
}

HRESULT CRepCap::GetCallContext(const CCallContext** context) {
  CDriver* root = GetRoot();
  if (root != nullptr) return root->GetCallContext(context);
  // Clears the caller's pointer before failing, so that no stale context is used; a null argument
  // is tolerated on this path.
  if (context != nullptr) *context = nullptr;
  return E_FAIL;
}

// Builds the name from the parent's full name, which climbs the tree through the parents' own
// GetFullName. SetPhysicalName does not clear the stored text, so the physical name has to be set
// before the first call on an attached node.
std::string CRepCap::GetFullName() {
  if (!fullName.empty()) return fullName;
  CNode* above = ParentLink();
  const std::string parentName = above != nullptr ? above->GetFullName() : std::string();
  std::string name =
      node_names::FullName(parentName, GetClassName(), PhysicalToVirtualName(physicalName));
  // A detached node cannot see the session's names: its answer is not kept for later.
  if (IsInitialized()) fullName = name;
  return name;
}
