/*
 * Implements a driver and its channels whose hooks first log the call and then answer from a
 * script, so tests can check both the order of the framework's calls and its reaction to failures.
 * COM calls enter through the shims, which cast themselves to the driver, push a call context,
 * log, and then run the framework's default. Create builds the driver and FinalConstruct describes
 * it to the framework; channels come from the factory named in the channel descriptor. Script and
 * call log belong to one driver, but live counts, the channel log and the factory script are
 * process-wide, so a test has to reset or compare them itself.
 */
#include "test_driver.h"

#include <new>

#include "framework/coercion_record_list.h"
#include "peer_doubles.h"

LiveCounts& Live() {
  static LiveCounts counts;
  return counts;
}

// Lives outside the driver so that channel entries written during teardown can still be read once
// the driver is gone. It has no lock and nothing here empties it, so a test clears it before the
// sequence it wants to check.
std::vector<std::string>& ChannelCalls() {
  static std::vector<std::string> calls;
  return calls;
}

namespace {

// Static because CallScope hands the framework a pointer to the context, which must stay valid
// while it is pushed.
const CCallContext& ResetContext() {
  static const CCallContext context(__uuidof(IIviDriverUtility), "IIviDriverUtility", "Reset");
  return context;
}

// Selects the static context whose method name matches. Another put method needs its own record
// and a place in the loop below, or it would run under the fallback and be reported as put_Cache.
const CCallContext& PutContext(const char* method) {
  // One record per put method, as the entry bodies keep them.
  static const CCallContext cache(__uuidof(IIviDriverOperation), "IIviDriverOperation", "put_Cache");
  static const CCallContext interchange(__uuidof(IIviDriverOperation), "IIviDriverOperation",
                                        "put_InterchangeCheck");
  static const CCallContext status(__uuidof(IIviDriverOperation), "IIviDriverOperation",
                                   "put_QueryInstrumentStatus");
  static const CCallContext range(__uuidof(IIviDriverOperation), "IIviDriverOperation", "put_RangeCheck");
  static const CCallContext coercions(__uuidof(IIviDriverOperation), "IIviDriverOperation",
                                      "put_RecordCoercions");
  static const CCallContext simulate(__uuidof(IIviDriverOperation), "IIviDriverOperation", "put_Simulate");
  for (const CCallContext* c : {&cache, &interchange, &status, &range, &coercions, &simulate}) {
    if (c->GetMethodName() == method) return *c;
  }
  return cache;
}

// The cast moves from the shim base to the whole driver and adjusts the address, which a
// reinterpret_cast would not do. It is valid only while every shim is part of a TestDriver; a shim
// created alone would make it undefined behavior.
TestDriver* DriverOf(UtilityShim* shim) { return static_cast<TestDriver*>(shim); }
TestDriver* DriverOf(OperationShim* shim) { return static_cast<TestDriver*>(shim); }

}  // namespace

// --- Shims ------------------------------------------------------------------------------

HRESULT UtilityShim::Reset() {
  TestDriver& driver = *DriverOf(this);
  TestDriver::CallScope scope(driver, ResetContext());
  const CCallContext* context = nullptr;
  driver.GetCallContext(&context);
  driver.calls.push_back(std::string("COM Reset in ") + (context ? context->GetMethodName() : "?"));
  // The qualifier picks the framework's Reset; the plain name is also declared by UtilityShim,
  // which is the method running now.
  const HRESULT hr = driver.CDriver::Reset();
  // A framework failure wins. Only after a success does the scripted result count: S_OK from the
  // framework and E_FAIL in the script give E_FAIL.
  return FAILED(hr) ? hr : driver.script.utilityReset;
}

// Common path of the option setters. The entry, such as "put_Cache=true", is logged before the
// scripted refusal, so a refused put still shows in the log although the framework's setter never
// ran.
HRESULT OperationShim::Put(const char* method, HRESULT (CDriver::*put)(VARIANT_BOOL), VARIANT_BOOL val) {
  TestDriver& driver = *DriverOf(this);
  TestDriver::CallScope scope(driver, PutContext(method));
  driver.calls.push_back(std::string(method) + (val ? "=true" : "=false"));
  if (driver.script.failingPut == method) return E_ACCESSDENIED;
  return (driver.*put)(val);
}

// The text does three jobs: it finds the context in PutContext, starts the log entry and is
// compared with failingPut. It must therefore be spelled exactly like the method.
HRESULT OperationShim::put_Cache(VARIANT_BOOL val) { return Put("put_Cache", &CDriver::put_Cache, val); }
HRESULT OperationShim::put_InterchangeCheck(VARIANT_BOOL val) {
  return Put("put_InterchangeCheck", &CDriver::put_InterchangeCheck, val);
}
HRESULT OperationShim::put_QueryInstrumentStatus(VARIANT_BOOL val) {
  return Put("put_QueryInstrumentStatus", &CDriver::put_QueryInstrumentStatus, val);
}
HRESULT OperationShim::put_RangeCheck(VARIANT_BOOL val) {
  return Put("put_RangeCheck", &CDriver::put_RangeCheck, val);
}
HRESULT OperationShim::put_RecordCoercions(VARIANT_BOOL val) {
  return Put("put_RecordCoercions", &CDriver::put_RecordCoercions, val);
}
HRESULT OperationShim::put_Simulate(VARIANT_BOOL val) {
  return Put("put_Simulate", &CDriver::put_Simulate, val);
}

// --- Driver -----------------------------------------------------------------------------

TestDriver::TestDriver() : reporter(this) { ++Live().drivers; }
TestDriver::~TestDriver() { --Live().drivers; }

// {5C1B47E0-6F0A-4C43-9E51-2B7A1D0C9A11}: a class identifier for these tests only.
const CLSID CLSID_TestDriver = {0x5c1b47e0, 0x6f0a, 0x4c43, {0x9e, 0x51, 0x2b, 0x7a, 0x1d, 0x0c, 0x9a, 0x11}};

// The new object carries no reference of its own until AddRef; the caller then owns that one and
// gives it back with Release, as DriverDeleter does. Null means creation failed, and a
// DriverHandle holding null never runs its deleter.
TestDriver* TestDriver::Create() {
  CComObject<TestDriver>* made = nullptr;
  if (FAILED(CComObject<TestDriver>::CreateInstance(&made))) return nullptr;
  made->AddRef();
  return made;
}

// The end marker must stay last: rows placed after it would not be reached. The table is static
// because callers keep only a pointer to it.
const ComInterfaceEntry* TestDriver::InterfaceTable() {
  static const ComInterfaceEntry table[] = {ComInterface<TestDriver, IIviDriverUtility>(),
                                            ComInterface<TestDriver, IIviDriverOperation>(),
                                            ComInterfaceTableEnd()};
  return table;
}

HRESULT TestDriver::FinalConstruct() {
  driverInfo.prefix = "TestDriver";
  driverInfo.identifier = "TestDriver";
  driverInfo.vendor = "Test Vendor";
  driverInfo.description = "Test driver";
  driverInfo.revision = "1.2.3";
  driverInfo.supportedInstrumentModels = "m1";
  driverInfo.defaultModel = "m1";
  driverInfo.specificationMajorVersion = 4;
  driverInfo.specificationMinorVersion = 5;
  driverInfo.coercionRecordCapacity = 3;
  // This method hides the base version, so the framework's construction runs only through this
  // explicit call, and its result decides whether construction succeeds.
  return _Driver<TestDriver>::FinalConstruct();
}

// The context must outlive the scope, since only its address is pushed. Scopes have to end in
// reverse order of creation, and a copied scope would pop twice for one push.
TestDriver::CallScope::CallScope(TestDriver& driver, const CCallContext& context) : driver_(driver) {
  driver_.PushCallContext(&context);
}
// Popping here covers early returns too, such as the E_ACCESSDENIED exit in OperationShim::Put.
TestDriver::CallScope::~CallScope() { driver_.PopCallContext(); }

// Fills both directions of the mapping. Keys are lower-cased for lookup without regard to case,
// while values keep their spelling: ("Input", "CH1") gives "input" -> "CH1" and "ch1" -> "Input".
// An existing key is overwritten.
void TestDriver::MapVirtualName(const std::string& virtualName, const std::string& physicalName) {
  std::string key = virtualName;
  // The cast to unsigned char is required: tolower is undefined for negative values, which a plain
  // char can hold for non-ASCII text.
  for (char& c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  virtualToPhysical[key] = physicalName;
  std::string reverse = physicalName;
  for (char& c : reverse) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  physicalToVirtual[reverse] = virtualName;
}

// The name is used as given, without the lower-casing of MapVirtualName. Setting the same name
// again replaces the value.
void TestDriver::SetInitialSetting(const std::string& name, const VARIANT& value) {
  initialSettings[name].CopyFrom(&value);
}

// Zero-based. Gives null both when the child list does not exist and when the position is past its
// end. No reference is added, so the pointer is borrowed from the driver's tree.
TestChannel* TestDriver::Channel(std::size_t position) const {
  const ChildArray* channels = GetChildren("TestChannel");
  if (channels == nullptr || position >= channels->size()) return nullptr;
  return static_cast<TestChannel*>((*channels)[position]);
}

std::size_t TestDriver::ChannelCount() const {
  const ChildArray* channels = GetChildren("TestChannel");
  return channels == nullptr ? 0 : channels->size();
}

HRESULT TestDriver::OnFinalConstruct() {
  calls.push_back("OnFinalConstruct");
  return S_OK;
}

void TestDriver::OnFinalRelease() { calls.push_back("OnFinalRelease"); }

HRESULT TestDriver::OnInitialize() {
  calls.push_back("OnInitialize");
  return script.driverOnInitialize;
}

HRESULT TestDriver::OnClose() {
  calls.push_back("OnClose");
  return script.driverOnClose;
}

HRESULT TestDriver::GetIO(IInstrumentIO** io) {
  calls.push_back("GetIO");
  // The out pointer is written on both paths, so a caller never reads a stale value after a
  // failure.
  if (script.ioAvailable) {
    *io = LoggingIoFor(this);
    return S_OK;
  }
  *io = nullptr;
  return ReportError(0x30, {"IO not available."});
}

const std::string& TestDriver::GetClassName() const {
  static const std::string name = "TestDriver";
  return name;
}

// The list ends at the null pointer; a further child class goes in front of it.
const RepCapDescriptor* const* TestDriver::GetRepCapDescriptors() const {
  static const RepCapDescriptor* const descriptors[] = {&TestChannel::kDescriptor, nullptr};
  return descriptors;
}

// The class name is logged but does not influence the answer. Names are appended to what the
// caller already has, and a scripted failure leaves the list untouched.
HRESULT TestDriver::GetPhysicalNames(const std::string& className, std::vector<std::string>* names) {
  calls.push_back("GetPhysicalNames " + className);
  if (FAILED(script.physicalNamesResult)) return script.physicalNamesResult;
  names->insert(names->end(), script.physicalNames.begin(), script.physicalNames.end());
  return S_OK;
}

HRESULT TestDriver::QueryIdentity() {
  calls.push_back("QueryIdentity");
  return script.queryIdentity;
}

HRESULT TestDriver::OpenIO() {
  calls.push_back("OpenIO");
  return script.openIo;
}

HRESULT TestDriver::CloseIO() {
  calls.push_back("CloseIO");
  return script.closeIo;
}

// --- Channel ----------------------------------------------------------------------------

namespace {

// Creations are counted from 0, so the default -1 matches no position and nothing fails.
struct FactoryScript {
  int failsAt = -1;
  int throwsAt = -1;
  int created = 0;
};
FactoryScript& Factory() {
  static FactoryScript script;
  return script;
}

const char* const* NoStaticNames() {
  static const char* const names[] = {""};
  return names;
}

TestDriver* DriverFor(const TestChannel& channel) { return channel.GetDriverObject(); }

}  // namespace

const RepCapDescriptor TestChannel::kDescriptor = {"TestChannel", &TestChannel::Create, &NoStaticNames};

TestChannel::TestChannel() { ++Live().channels; }
TestChannel::~TestChannel() { --Live().channels; }

// Replacing the whole script restarts the count and cancels a pending throw. After
// FailChannelCreationAt(2) two creations succeed, the third returns null and the fourth succeeds
// again.
void FailChannelCreationAt(int position) {
  Factory() = FactoryScript();
  Factory().failsAt = position;
}

void ThrowAtChannelCreation(int position) {
  Factory() = FactoryScript();
  Factory().throwsAt = position;
}

CRepCap* TestChannel::Create() {
  // The count advances before either check, so a failed creation uses up its position too. Both
  // failures happen before an object exists and leave the live count alone.
  const int position = Factory().created++;
  if (position == Factory().throwsAt) throw std::bad_alloc();
  if (position == Factory().failsAt) return nullptr;
  return CreateForTree();
}

const ComInterfaceEntry* TestChannel::InterfaceTable() {
  static const ComInterfaceEntry table[] = {ComInterface<TestChannel, ISupportErrorInfo>(),
                                            ComInterfaceTableEnd()};
  return table;
}

const IID* const* TestChannel::ErrorInfoInterfaces() {
  static const IID* const list[] = {&IID_ISupportErrorInfo, nullptr};
  return list;
}

// Logged before the result is chosen, so the failing channel appears in the log as well. The
// script is matched against the channel's index, and a channel without a driver succeeds.
HRESULT TestChannel::OnInitialize() {
  ChannelCalls().push_back("OnInitialize " + GetPhysicalName());
  TestDriver* driver = DriverFor(*this);
  return driver && driver->script.channelInitializeFailsAt == GetIndex() ? E_FAIL : S_OK;
}

HRESULT TestChannel::OnClose() {
  ChannelCalls().push_back("OnClose " + GetPhysicalName());
  TestDriver* driver = DriverFor(*this);
  // E_ABORT here against E_FAIL in OnInitialize lets a test tell which of the two hooks a returned
  // error came from.
  return driver && driver->script.channelCloseFailsAt == GetIndex() ? E_ABORT : S_OK;
}

const std::string& TestChannel::GetClassName() const {
  static const std::string name = "TestChannel";
  return name;
}

const RepCapDescriptor* const* TestChannel::GetRepCapDescriptors() const {
  // A channel is a leaf: the list holds just its terminator, so a loop over it ends at once
  // without a null check on the list itself.
  static const RepCapDescriptor* const none[] = {nullptr};
  return none;
}
