// The root of one driver session: the framework's generic IVI driver object. It is the
// root node of the session's tree and holds what belongs to the session as a whole: the
// six session options, the Initialize and Close sequences with their hooks, identity and
// resource texts, the configuration maps, the driver's fixed description, the coercion
// records, the method trace writer and the methods in progress per thread.
//
// Every operation runs on the caller's thread inside the lock of the COM object that the
// caller entered; the driver's own lock guards the call contexts alone.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "framework/driver_info.h"
#include "framework/enum_formatter.h"
#include "framework/init_option_flags.h"
#include "framework/node.h"
#include "framework/portable/thread_stacks.h"
#include "platform/com_support/com_ptr.h"
#include "platform/com_support/com_variant.h"
#include "platform/com_support/critical_section.h"

// The IVI Configuration Server's interfaces that the configuration reads.
struct IIviDriverSession;
struct IIviSoftwareModule;
struct IIviStructure;

class CDriver : public CNode, public IEnumFormatter {
 public:
  CDriver();
  ~CDriver() override;

  // --- Node operations the driver answers itself ------------------------------------
  // Runs OnFinalConstruct, then (whatever it returned) makes the coercion record list.
  HRESULT InitializeNode() override;
  void ReleaseNode() override;  // OnFinalRelease, then the node's links
  CDriver* GetDriver() const override;  // the driver itself, no reference taken
  CDriver* GetRoot() const override;
  CTraceWriter* GetTraceWriter() const override;
  std::string GetInstrumentModel() const override;  // empty unless initialized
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
  bool IsInitialized() const override;
  bool GetCacheFlag() const override;
  bool GetInterchangeCheckFlag() const override;
  bool GetQueryInstrumentStatusFlag() const override;
  bool GetRangeCheckFlag() const override;
  bool GetRecordCoercionsFlag() const override;
  bool GetSimulateFlag() const override;
  CoercionRecordList* GetCoercionRecords() const override;
  HRESULT PollInstrumentError() override;
  // The calling thread's innermost method in progress; E_FAIL and null when none.
  HRESULT GetCallContext(const CCallContext** context) override;

  // --- Creation and release hooks of the driver class ---------------------------------
  virtual HRESULT OnFinalConstruct() = 0;
  virtual void OnFinalRelease() = 0;

  // --- IVI inherent methods (default bodies) -------------------------------------------
  virtual HRESULT Close();
  virtual HRESULT Initialize(BSTR resourceName, VARIANT_BOOL idQuery, VARIANT_BOOL reset,
                             BSTR optionString);
  virtual HRESULT get_Initialized(VARIANT_BOOL* val);
  virtual HRESULT Disable();
  virtual HRESULT ErrorQuery(LONG* errorCode, BSTR* errorMessage);
  virtual HRESULT LockObject();
  virtual HRESULT Reset();
  virtual HRESULT ResetWithDefaults();
  virtual HRESULT SelfTest(LONG* testResult, BSTR* testMessage);
  virtual HRESULT UnlockObject();
  virtual HRESULT get_Description(BSTR* val);
  virtual HRESULT get_Revision(BSTR* val);
  virtual HRESULT get_Vendor(BSTR* val);
  virtual HRESULT get_GroupCapabilities(BSTR* val);
  virtual HRESULT get_Identifier(BSTR* val);
  virtual HRESULT get_InstrumentFirmwareRevision(BSTR* val);
  virtual HRESULT get_InstrumentManufacturer(BSTR* val);
  virtual HRESULT get_InstrumentModel(BSTR* val);
  virtual HRESULT get_SpecificationMajorVersion(LONG* val);
  virtual HRESULT get_SpecificationMinorVersion(LONG* val);
  virtual HRESULT get_SupportedInstrumentModels(BSTR* val);
  virtual HRESULT get_LogicalName(BSTR* val);
  virtual HRESULT get_IoResourceDescriptor(BSTR* val);
  virtual HRESULT get_Cache(VARIANT_BOOL* val);
  virtual HRESULT put_Cache(VARIANT_BOOL val);
  virtual HRESULT get_InterchangeCheck(VARIANT_BOOL* val);
  virtual HRESULT put_InterchangeCheck(VARIANT_BOOL val);
  virtual HRESULT get_QueryInstrumentStatus(VARIANT_BOOL* val);
  virtual HRESULT put_QueryInstrumentStatus(VARIANT_BOOL val);
  virtual HRESULT get_RangeCheck(VARIANT_BOOL* val);
  virtual HRESULT put_RangeCheck(VARIANT_BOOL val);
  virtual HRESULT get_RecordCoercions(VARIANT_BOOL* val);
  virtual HRESULT put_RecordCoercions(VARIANT_BOOL val);
  virtual HRESULT get_Simulate(VARIANT_BOOL* val);
  // A session initialized with simulation stays simulated; one initialized without may
  // switch it on and off.
  virtual HRESULT put_Simulate(VARIANT_BOOL val);
  virtual HRESULT get_DriverSetup(BSTR* val);
  virtual HRESULT InvalidateAllAttributes();
  virtual HRESULT ClearInterchangeWarnings();
  virtual HRESULT GetNextInterchangeWarning(BSTR* val);
  virtual HRESULT ResetInterchangeCheck();
  virtual HRESULT GetNextCoercionRecord(BSTR* val);
  virtual HRESULT AttachToExistingCSession(LONG sessionHandle);
  virtual HRESULT get_NativeCHandle(LONG* val);

  // --- Hooks of Initialize and Close (message-based defaults) --------------------------
  virtual HRESULT QueryIdentity();
  virtual HRESULT OpenIO();
  virtual HRESULT ClearStatus();
  virtual HRESULT CloseIO();

  // Puts the six options as the last Initialize left them through the object's own
  // IIviDriverOperation, so that each complete COM put method runs.
  virtual HRESULT ApplyInitOptions();
  virtual std::string GetSerialNumber() const;
  virtual void SetQueryInstrumentStatusFlag(bool value);
  virtual bool GetInitReset() const;    // the Reset argument of the last Initialize
  virtual bool GetInitIdQuery() const;  // the IdQuery argument of the last Initialize

  // --- IEnumFormatter (driver_enum.cpp) --------------------------------------------------
  HRESULT FormatEnumValue(const std::string& typeName, std::int32_t value,
                          std::string* text) override;
  HRESULT ParseEnumValue(const std::string& typeName, const std::string& text,
                         std::int32_t* value) override;
  HRESULT GetEnumCommandLength(const std::string& typeName, std::int32_t* length) override;

  // --- Call contexts: each thread sees and pops only its own entries -------------------
  void PushCallContext(const CCallContext* context);
  void PopCallContext();

  // --- The node tree (driver_tree.cpp) ----------------------------------------------------
  // Builds the tree below the driver; from then on the driver's releases watch it.
  HRESULT BuildNodeTree();
  // Releases the tree below the driver (Close's last step) and stops watching it.
  void ReleaseOwnTree();
  static HRESULT InitializeNodeTree(CNode& node);  // OnInitialize, each node before those below
  static HRESULT CloseNodeTree(CNode& node);       // OnClose, the nodes below a node first
  static HRESULT ReleaseNodeTree(CNode& node);     // detaches and releases the tree below

  // --- Session configuration (driver_configuration.cpp) --------------------------------
  HRESULT LoadConfiguration(BSTR resourceName, BSTR optionString);
  HRESULT LoadDriverConfiguration(IIviDriverSession* pDriverSession);
  HRESULT LoadDriverConfiguration(const ComPtr<IIviDriverSession>& spDriverSession);
  HRESULT LoadConfigurableInitialSettings(const ComPtr<IIviSoftwareModule>& spSoftwareModule);
  HRESULT LoadConfigurableInitialSettings(const ComPtr<IIviStructure>& spConfigSettings);
  HRESULT LoadVirtualNames(IIviDriverSession* pDriverSession);
  HRESULT LoadInstanceNames(IIviSoftwareModule* pSoftwareModule);
  HRESULT ApplyModelSetting();
  HRESULT ParseOptionString(const std::string& optionString);
  HRESULT ParseDriverSetup(const std::string& driverSetup);
  HRESULT ProcessInitOption(const std::string& name, const std::string& value);
  HRESULT ProcessDriverSetupOption(const std::string& name, const std::string& value);

  // --- Method trace (driver_trace.cpp) -------------------------------------------------
  // Listeners and, when the DriverSetup key Trace is on, the trace file.
  HRESULT StartTrace();

  const DriverInfo& GetDriverInfo() const { return driverInfo; }

 protected:
  // --- A tree that nothing outside can reach (driver_tree.cpp) ----------------------------
  // While a tree is attached its nodes hold references on the driver, so a client that
  // lets go of the driver without Close would leave it, its session and its tree alive
  // for good. The COM class's release (_Driver<T>) therefore asks, under TreeLock and
  // with the count its release left, whether the tree holds every remaining reference on
  // the driver and nothing but the tree holds any of its nodes: then nobody can reach
  // the session any more, and ClaimUnreachableTree stops watching the tree and returns
  // true, once, for the caller to release it (ReleaseNodeTree) before its final release.
  // A node whose last outside reference goes asks the driver again (_RepCap<T>).
  bool HasAttachedTree() const { return treeAttached.load(); }
  CriticalSection& TreeLock() { return treeLock; }
  bool ClaimUnreachableTree(ULONG driverCount);

  // The session options in force, and their copy taken when Initialize finished reading
  // the configuration (read by put_Simulate and ApplyInitOptions).
  InitOptionFlags currentFlags;
  InitOptionFlags initialFlags;
  bool initReset = false;
  bool initIdQuery = false;
  bool initialized = false;  // from a successful OpenIO in Initialize until Close

  std::string optionString;          // as the last Initialize was given it
  std::string logicalName;           // the resource name when it named a configured session
  std::string ioResourceDescriptor;  // what the I/O layer opens
  std::string driverSetup;           // kept across sessions until a new one replaces it
  std::string instrumentManufacturer;
  std::string instrumentModel;       // kept across sessions
  std::string serialNumber;
  std::string firmwareRevision;
  std::string identityText;          // the identity texts as the QueryIdentity hook joined them

  // Keys are stored in lower case, except those of instanceNames ("Channel!!CH1").
  std::map<std::string, std::string> initOptions;
  std::map<std::string, std::string> driverSetupOptions;
  std::map<std::string, ComVariant> initialSettings;  // configurable initial settings
  std::map<std::string, std::string> virtualToPhysical;
  std::map<std::string, std::string> physicalToVirtual;
  std::map<std::string, std::string> instanceNames;  // kept across sessions

  DriverInfo driverInfo;  // filled by the driver class before InitializeNode

 private:
  HRESULT RunInitializedSteps();
  void UndoFailedInitialize();
  void CloseTraceAfterFailure();
  HRESULT GetFlag(bool value, const char* method, VARIANT_BOOL* val);
  HRESULT ReportNullPointer(const char* method, const char* parameter);
  HRESULT ReportMethodNotSupported(const char* method);
  // A query through the message-based I/O object: the command, then its reply.
  HRESULT QueryInstrumentText(const std::string& command, std::int32_t timeout,
                              std::string* reply);

  std::unique_ptr<CoercionRecordList> coercionRecords;
  std::unique_ptr<CTraceWriter> traceWriter;
  HRESULT lockResult = S_OK;  // the system's failure to make the lock, if any
  mutable CriticalSection callContextLock;
  CriticalSection treeLock;                 // guards the start and end of watching the tree
  std::atomic<bool> treeAttached{false};    // a tree built by Initialize, not yet released
  ThreadStacks<const CCallContext*> callContexts;
};
