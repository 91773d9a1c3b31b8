// A driver class and a channel class for the framework's tests: every hook records its
// call, the physical names and the hooks' results are set by the test, and live objects
// are counted so a test can prove that a sequence leaves nothing behind.
//
// Like a real driver class, the test driver reaches its own COM methods (Reset, the put
// methods of the options) through interface shims that push a call context around the
// framework's default, the way the driver's entry bodies do.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "framework/driver_template.h"
#include "framework/rep_cap_template.h"
#include "ivi_driver_typelib.h"
#include "platform/com_support/com_co_class.h"
#include "platform/com_support/com_error_info.h"
#include "platform/com_support/com_interface_table.h"
#include "recording_reporter.h"

struct LiveCounts {
  std::atomic<int> drivers{0};
  std::atomic<int> channels{0};
};
LiveCounts& Live();

// What the test driver's hooks answer; set before the call that runs them.
struct DriverScript {
  std::vector<std::string> physicalNames = {"CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8"};
  HRESULT physicalNamesResult = S_OK;
  int channelInitializeFailsAt = -1;  // the channel whose OnInitialize fails
  int channelCloseFailsAt = -1;
  HRESULT driverOnInitialize = S_OK;
  HRESULT driverOnClose = S_OK;
  HRESULT startTrace = S_OK;
  bool startTraceOpensFile = false;
  HRESULT openIo = S_OK;
  HRESULT closeIo = S_OK;
  HRESULT queryIdentity = S_OK;
  bool modelSupported = true;
  HRESULT utilityReset = S_OK;       // what the COM Reset adds on top of the framework's
  bool ioAvailable = false;          // GetIO hands out an I/O object
  std::string failingPut;            // this option put method fails with E_ACCESSDENIED
};

class TestChannel;

// Shims standing in for the COM interfaces' entry bodies.
class UtilityShim : public IIviDriverUtility {
 public:
  STDMETHOD(Reset)() override;
  STDMETHOD(ResetWithDefaults)() override { return E_NOTIMPL; }
  STDMETHOD(Disable)() override { return E_NOTIMPL; }
  STDMETHOD(SelfTest)(LONG*, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(ErrorQuery)(LONG*, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(LockObject)() override { return E_NOTIMPL; }
  STDMETHOD(UnlockObject)() override { return E_NOTIMPL; }
};

class OperationShim : public IIviDriverOperation {
 public:
  STDMETHOD(get_LogicalName)(BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(get_IoResourceDescriptor)(BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(get_Cache)(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(put_Cache)(VARIANT_BOOL val) override;
  STDMETHOD(get_InterchangeCheck)(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(put_InterchangeCheck)(VARIANT_BOOL val) override;
  STDMETHOD(get_QueryInstrumentStatus)(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(put_QueryInstrumentStatus)(VARIANT_BOOL val) override;
  STDMETHOD(get_RangeCheck)(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(put_RangeCheck)(VARIANT_BOOL val) override;
  STDMETHOD(get_RecordCoercions)(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(put_RecordCoercions)(VARIANT_BOOL val) override;
  STDMETHOD(get_Simulate)(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(put_Simulate)(VARIANT_BOOL val) override;
  STDMETHOD(get_DriverSetup)(BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(InvalidateAllAttributes)() override { return E_NOTIMPL; }
  STDMETHOD(ClearInterchangeWarnings)() override { return E_NOTIMPL; }
  STDMETHOD(GetNextInterchangeWarning)(BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(ResetInterchangeCheck)() override { return E_NOTIMPL; }
  STDMETHOD(GetNextCoercionRecord)(BSTR*) override { return E_NOTIMPL; }

 private:
  HRESULT Put(const char* method, HRESULT (CDriver::*put)(VARIANT_BOOL), VARIANT_BOOL val);
};

extern const CLSID CLSID_TestDriver;

class TestDriver : public _Driver<TestDriver>,
                   public CComCoClass<TestDriver, &CLSID_TestDriver>,
                   public UtilityShim,
                   public OperationShim {
 public:
  // A new standalone driver object with one reference.
  static TestDriver* Create();

  QORB_COM_DECLARE_IUNKNOWN()
  static const ComInterfaceEntry* InterfaceTable();
  HRESULT FinalConstruct();  // fills the DriverInfo, then the framework's construction
  ULONG RefCount() const { return InternalRefCount(); }

  DriverScript script;
  std::vector<std::string> calls;  // hook calls in order
  RecordingReporter& Reporter() { return reporter; }

  // The framework's state as the tests look at it.
  const InitOptionFlags& Flags() const { return currentFlags; }
  void SetIdentity(const std::string& maker, const std::string& model) {
    instrumentManufacturer = maker;
    instrumentModel = model;
  }
  void MapVirtualName(const std::string& virtualName, const std::string& physicalName);
  void SetInstanceName(const std::string& key, const std::string& name) { instanceNames[key] = name; }
  void SetInitialSetting(const std::string& name, const VARIANT& value);
  TestChannel* Channel(std::size_t position) const;
  std::size_t ChannelCount() const;

  // Hooks.
  HRESULT OnFinalConstruct() override;
  void OnFinalRelease() override;
  HRESULT OnInitialize() override;
  HRESULT OnClose() override;
  HRESULT GetIO(IInstrumentIO** io) override;
  IErrorReporter* GetErrorReporter() override { return &reporter; }
  const std::string& GetClassName() const override;
  const RepCapDescriptor* const* GetRepCapDescriptors() const override;
  HRESULT GetPhysicalNames(const std::string& className, std::vector<std::string>* names) override;
  bool IsModelSupported() const override { return script.modelSupported; }
  HRESULT QueryIdentity() override;
  HRESULT OpenIO() override;
  HRESULT CloseIO() override;

  // Pushes a call context for the length of a shimmed COM call.
  class CallScope {
   public:
    CallScope(TestDriver& driver, const CCallContext& context);
    ~CallScope();

   private:
    TestDriver& driver_;
  };

 protected:
  TestDriver();
  ~TestDriver() override;

 private:
  RecordingReporter reporter;
};

// A channel: a repeated-capability node that is a COM object of its own.
class TestChannel : public _RepCap<TestChannel>, public ComSupportErrorInfo<TestChannel> {
 public:
  using DriverClass = TestDriver;
  static CRepCap* Create();  // the descriptor's factory, which can be told to fail
  static const RepCapDescriptor kDescriptor;

  QORB_COM_DECLARE_IUNKNOWN()
  static const ComInterfaceEntry* InterfaceTable();
  static const IID* const* ErrorInfoInterfaces();
  ULONG RefCount() const { return InternalRefCount(); }

  HRESULT OnInitialize() override;
  HRESULT OnClose() override;
  const std::string& GetClassName() const override;
  const RepCapDescriptor* const* GetRepCapDescriptors() const override;

 protected:
  TestChannel();
  ~TestChannel() override;
};

// The channel factory fails at this creation from now on (0-based); -1: never.
void FailChannelCreationAt(int position);
// The same, but the creation throws std::bad_alloc.
void ThrowAtChannelCreation(int position);

// The shared log of channel hook calls ("OnInitialize CH1", "OnClose CH2", ...).
std::vector<std::string>& ChannelCalls();

// Releases a driver made by TestDriver::Create at the end of a scope.
struct DriverDeleter {
  void operator()(TestDriver* driver) const { driver->Release(); }
};
using DriverHandle = std::unique_ptr<TestDriver, DriverDeleter>;
inline DriverHandle MakeDriver() { return DriverHandle(TestDriver::Create()); }
