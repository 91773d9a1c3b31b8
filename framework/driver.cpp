// The driver object: construction, release, session queries and call contexts.
#include "framework/driver.h"
#include "framework/portable/ascii_text.h"

#include "framework/coercion_record_list.h"
#include "framework/portable/node_names.h"
#include "framework/trace_writer.h"
#include "platform/com_support/com_strings.h"

// Builds and tears down the root node of a session, answers the other nodes' queries about it, and
// keeps the stack of methods in progress for each thread. The constructor cannot return an
// HRESULT, so it records a lock failure that InitializeNode then returns before any hook runs. The
// queries are plain reads of flags, texts and maps filled by Initialize and the configuration
// loaders, and they depend on the key form those loaders stored. The call contexts alone are
// reached under a lock here.
CDriver::CDriver() : traceWriter(new CTraceWriter()) {
  if (!callContextLock.IsValid() || !treeLock.IsValid()) {
    lockResult = HRESULT_FROM_WIN32(GetLastError());
  }
}

// Defined here, where the headers of CoercionRecordList and CTraceWriter are included, because the
// unique_ptr members need complete types to delete their objects.
CDriver::~CDriver() = default;

HRESULT CDriver::InitializeNode() {
  // The lock guards every error report's call context: without it nothing may run.
  if (FAILED(lockResult)) return lockResult;
  const HRESULT hr = OnFinalConstruct();
  // GetCoercionRecords returns null until this line has run, which includes the whole of
  // OnFinalConstruct.
  coercionRecords.reset(new CoercionRecordList(driverInfo.coercionRecordCapacity));
  return hr;
}

void CDriver::ReleaseNode() {
  // The hook comes first, so that driver code in it still finds the node's links in place.
  OnFinalRelease();
  CNode::ReleaseNode();
}

CDriver* CDriver::GetDriver() const { return const_cast<CDriver*>(this); }
CDriver* CDriver::GetRoot() const { return const_cast<CDriver*>(this); }
CTraceWriter* CDriver::GetTraceWriter() const { return traceWriter.get(); }
CoercionRecordList* CDriver::GetCoercionRecords() const { return coercionRecords.get(); }

// --- Session queries ----------------------------------------------------------------------

namespace {

// The match is exact, so the caller must pass the key in its stored form. An entry whose text is
// empty returns that empty text, not the fallback.
std::string Lookup(const std::map<std::string, std::string>& map, const std::string& key,
                   const std::string& fallback) {
  auto it = map.find(key);
  return it == map.end() ? fallback : it->second;
}

// The setting converted to one VARIANT type; false when absent or not convertible.
bool ConvertedSetting(const std::map<std::string, ComVariant>& settings, const std::string& name,
                      VARTYPE type, ComVariant* converted) {
  auto it = settings.find(ToLowerAscii(name));
  if (it == settings.end()) return false;
  // The result goes into the caller's variant and the stored setting keeps its type: an Integer
  // setting of 5 can be read as the double 5.0 and later still as the integer 5.
  return SUCCEEDED(VariantChangeType(converted->Get(), const_cast<VARIANT*>(it->second.Get()), 0, type));
}

}  // namespace

bool CDriver::IsInitialized() const { return initialized; }

std::string CDriver::GetInstrumentModel() const {
  // The member outlives a session, so without this test a closed session's model would still be
  // reported.
  return initialized ? instrumentModel : std::string();
}

std::string CDriver::GetResourceDescriptor() const { return ioResourceDescriptor; }

std::string CDriver::GetInitOption(const std::string& name) const {
  // An option that is absent and one given with an empty value both come back as an empty string.
  return Lookup(initOptions, ToLowerAscii(name), std::string());
}

std::string CDriver::GetDriverSetupOption(const std::string& name) const {
  return Lookup(driverSetupOptions, ToLowerAscii(name), std::string());
}

bool CDriver::GetInitialSetting(const std::string& name, VARIANT* value) const {
  auto it = initialSettings.find(ToLowerAscii(name));
  if (it == initialSettings.end() || value == nullptr) return false;
  // VariantCopy clears its destination first, so *value must be an initialized VARIANT. The caller
  // owns the copy and has to clear it.
  return SUCCEEDED(VariantCopy(value, const_cast<VARIANT*>(it->second.Get())));
}

bool CDriver::GetInitialSettingBool(const std::string& name, bool* value) const {
  ComVariant converted;
  // On false, *value keeps what the caller put there, so a default set beforehand survives. The
  // same holds for the Long, Double and String getters.
  if (value == nullptr || !ConvertedSetting(initialSettings, name, VT_BOOL, &converted)) return false;
  *value = V_BOOL(converted.Get()) != VARIANT_FALSE;
  return true;
}

bool CDriver::GetInitialSettingLong(const std::string& name, std::int32_t* value) const {
  ComVariant converted;
  if (value == nullptr || !ConvertedSetting(initialSettings, name, VT_I4, &converted)) return false;
  *value = V_I4(converted.Get());
  return true;
}

bool CDriver::GetInitialSettingDouble(const std::string& name, double* value) const {
  ComVariant converted;
  if (value == nullptr || !ConvertedSetting(initialSettings, name, VT_R8, &converted)) return false;
  *value = V_R8(converted.Get());
  return true;
}

bool CDriver::GetInitialSettingString(const std::string& name, std::string* value) const {
  auto it = initialSettings.find(ToLowerAscii(name));
  // No conversion is tried here: an Integer setting of 5 gives false, while GetInitialSettingLong
  // does convert a String setting "5".
  if (value == nullptr || it == initialSettings.end() || it->second.Type() != VT_BSTR) return false;
  *value = BstrToNarrow(V_BSTR(it->second.Get()), CP_THREAD_ACP);
  return true;
}

std::string CDriver::VirtualToPhysicalName(const std::string& name) const {
  // An unmapped name falls back to itself, and mapped or not the result passes through
  // AfterFirstDoubleBang.
  return node_names::AfterFirstDoubleBang(
      Lookup(virtualToPhysical, ToLowerAscii(name), name));
}

std::string CDriver::PhysicalToVirtualName(const std::string& name) const {
  return Lookup(physicalToVirtual, ToLowerAscii(name), name);
}

std::string CDriver::GetRepCapInstanceName(const std::string& repCapName,
                                           const std::string& physicalName) const {
  // This key is not lowered, because LoadInstanceNames stores its keys as read; the case must
  // therefore match. Without an entry the physical name stands for itself.
  return Lookup(instanceNames, node_names::InstanceNameKey(repCapName, physicalName), physicalName);
}

bool CDriver::GetCacheFlag() const { return currentFlags.cache; }
bool CDriver::GetInterchangeCheckFlag() const { return currentFlags.interchangeCheck; }
bool CDriver::GetQueryInstrumentStatusFlag() const { return currentFlags.queryInstrumentStatus; }
bool CDriver::GetRangeCheckFlag() const { return currentFlags.rangeCheck; }
bool CDriver::GetRecordCoercionsFlag() const { return currentFlags.recordCoercions; }
bool CDriver::GetSimulateFlag() const { return currentFlags.simulate; }

std::string CDriver::GetSerialNumber() const { return serialNumber; }
// Changes the flag in force and leaves initialFlags, the copy taken at Initialize, as it was.
void CDriver::SetQueryInstrumentStatusFlag(bool value) { currentFlags.queryInstrumentStatus = value; }
bool CDriver::GetInitReset() const { return initReset; }
bool CDriver::GetInitIdQuery() const { return initIdQuery; }

// --- Call contexts --------------------------------------------------------------------------

void CDriver::PushCallContext(const CCallContext* context) {
  CriticalSectionLock hold(callContextLock);
  // The pointer itself is stacked, so the context must stay alive until the same thread calls
  // PopCallContext.
  callContexts.Push(GetCurrentThreadId(), context);
}

void CDriver::PopCallContext() {
  CriticalSectionLock hold(callContextLock);
  callContexts.Pop(GetCurrentThreadId());
}

HRESULT CDriver::GetCallContext(const CCallContext** context) {
  if (context == nullptr) return E_POINTER;
  *context = nullptr;
  CriticalSectionLock hold(callContextLock);
  // The pointer stays usable after the lock is released, because the entry belongs to the calling
  // thread and no other thread pops it.
  return callContexts.Top(GetCurrentThreadId(), context) ? S_OK : E_FAIL;
}
