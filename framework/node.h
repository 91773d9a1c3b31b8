// A node of one driver session's object tree. The root is the driver object (CDriver);
// below it hang the repeated-capability objects (CRepCap), one node per instance, kept in
// the child map of the node above them by their class name.
//
// References: the root links to itself without a reference; every other attached node
// holds one reference on the driver and one on its parent, and each child-map array
// holds one on each of its instances. So the driver lives while a tree is attached;
// Close (ReleaseNodeTree) takes the tree down and drops those references.
//
// Nodes are COM objects: the COM class a node becomes supplies the IUnknown operations.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/call_context.h"
#include "framework/error_reporter.h"
#include "framework/instrument_io.h"
#include "framework/instr_error_poller.h"
#include "framework/rep_cap_descriptor.h"

class CDriver;
class CRepCap;
class CTraceWriter;
class CoercionRecordList;
class IEnumFormatter;
class IInstrumentIO;

// One cached value of a node; Invalidate forgets it so that the next read asks again.
class ICacheEntry {
 public:
  virtual ~ICacheEntry() = default;
  virtual void Invalidate() = 0;
};

class CNode : public IInstrErrorPoller, public ICallContextProvider {
 public:
  CNode();
  CNode(const CNode&) = delete;
  CNode& operator=(const CNode&) = delete;

  // --- COM identity (supplied by the COM class) --------------------------------------
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
  virtual ~CNode();

  // --- Life cycle, links and hooks ----------------------------------------------------
  // Called once by the COM class after the object is made; S_OK by default.
  virtual HRESULT InitializeNode();
  // Called by the COM class's final release: drops the links to driver and parent (the
  // root keeps its link to itself).
  virtual void ReleaseNode();
  virtual HRESULT OnInitialize() = 0;  // the node joined an initialized session
  virtual HRESULT OnClose() = 0;       // the session is closing
  virtual CDriver* GetDriver() const = 0;
  virtual CDriver* GetRoot() const = 0;
  virtual HRESULT OnReset();           // the instrument was reset; S_OK by default
  // Each link change moves the counted reference (none for the root's link to itself).
  virtual void SetDriver(CDriver* driver);
  virtual void SetParent(CNode* parent);
  virtual bool IsDriver() const;       // the node's driver link points at the node itself
  virtual CTraceWriter* GetTraceWriter() const = 0;
  // The session's message-based I/O object, not owned by the caller; a driver without
  // one reports an error and returns it.
  virtual HRESULT GetIO(IInstrumentIO** io) = 0;
  virtual IErrorReporter* GetErrorReporter() = 0;
  virtual const std::string& GetClassName() const = 0;

  // --- Session queries (answered by the driver; repeated capabilities forward) --------
  virtual std::string GetInstrumentModel() const = 0;
  virtual std::string GetResourceDescriptor() const = 0;
  virtual std::string GetInitOption(const std::string& name) const = 0;
  virtual std::string GetDriverSetupOption(const std::string& name) const = 0;
  // Each is true with the value when the setting exists and converts; else false with
  // the output untouched.
  virtual bool GetInitialSettingBool(const std::string& name, bool* value) const = 0;
  virtual bool GetInitialSettingDouble(const std::string& name, double* value) const = 0;
  virtual bool GetInitialSettingLong(const std::string& name, std::int32_t* value) const = 0;
  // Only a stored text answers; no conversion from other types.
  virtual bool GetInitialSettingString(const std::string& name, std::string* value) const = 0;
  // *value must hold a valid VARIANT; it is replaced by a copy of the setting.
  virtual bool GetInitialSetting(const std::string& name, VARIANT* value) const = 0;
  virtual std::string VirtualToPhysicalName(const std::string& name) const = 0;
  virtual std::string PhysicalToVirtualName(const std::string& name) const = 0;
  virtual std::string GetRepCapInstanceName(const std::string& repCapName,
                                            const std::string& physicalName) const = 0;
  virtual bool IsInitialized() const = 0;
  virtual bool GetCacheFlag() const = 0;
  virtual bool GetInterchangeCheckFlag() const = 0;
  virtual bool GetQueryInstrumentStatusFlag() const = 0;
  virtual bool GetRangeCheckFlag() const = 0;
  virtual bool GetRecordCoercionsFlag() const = 0;
  virtual bool GetSimulateFlag() const = 0;

  // --- Model queries (node_model.cpp): a driver class may override the first of each
  // pair; by default it calls the second, which does the work ---------------------------
  virtual bool IsModelSupported() const;
  virtual bool IsModelSupportedImpl() const;
  virtual bool IsCurrentModelInFamily(const std::string& family) const;
  virtual bool IsCurrentModelInFamilyImpl(const std::string& family) const;
  virtual bool IsCurrentModel(const std::string& model) const;
  virtual bool IsCurrentModelImpl(const std::string& model) const;
  virtual bool IsModelInFamily(const std::string& model, const std::string& family) const;
  virtual bool IsModelInFamilyImpl(const std::string& model, const std::string& family) const;
  // An instrument's boolean response ("1, ON", "0, OFF") for the current model.
  bool ParseBoolString(const std::string& text, VARIANT_BOOL* value) const;
  HRESULT ReadBool(VARIANT_BOOL* value, std::int32_t timeout);

  // --- Repeated capabilities ----------------------------------------------------------
  // Appends the physical names of the instances of a class; none and S_OK by default.
  virtual HRESULT GetPhysicalNames(const std::string& className, std::vector<std::string>* names);
  // The classes of repeated capability below this node; a list ended by a null pointer.
  virtual const RepCapDescriptor* const* GetRepCapDescriptors() const = 0;

  virtual CoercionRecordList* GetCoercionRecords() const = 0;
  // The node's COM reference count as its COM class keeps it, for the driver's test of
  // whether anything outside its tree still holds a node; a class that does not say
  // answers kReferencesUnknown, and its nodes then always count as held from outside.
  static constexpr ULONG kReferencesUnknown = ~ULONG{0};
  virtual ULONG GetReferenceCount() const;
  // The node's dotted path of class[name] parts; empty for the driver.
  virtual std::string GetFullName();

  // --- Reporting helpers (node_report.cpp): fetch the session's reporter and report ---
  virtual HRESULT ReportError(DWORD messageId, const MessageInserts& inserts = {});
  virtual HRESULT ReportErrorWithText(DWORD messageId, const std::string& extra,
                                      const MessageInserts& inserts = {});
  virtual HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                                     std::uint8_t value);
  virtual HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                                     std::int16_t value);
  virtual HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                                     std::int32_t value);
  virtual HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                                     float value);
  virtual HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                                     double value);
  virtual HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                                     const char* value);
  virtual HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                                     const wchar_t* value);
  // The thread's pending error information as the extra text of message 0x2A / 0x2B.
  virtual HRESULT ReportErrorInfoAsIOError();
  virtual HRESULT ReportErrorInfoAsIOTimeout();

  // ===== Message-based I/O helpers (node_io.cpp) : begin ==============================
  // Each fetches the session's I/O object with GetIO and hands it the work, returning the
  // first failing step's result; with no I/O object (always in this driver) it returns
  // GetIO's failure and calls nothing. A VARTYPE or buffer mask outside the accepted ones
  // is E_INVALIDARG before GetIO is asked. The command and response formats are the first
  // elements of commandFormats and responseFormats (empty when a list is empty).
  static constexpr std::int32_t kIoDefaultTimeout = -2;  // the I/O object's own default
  virtual HRESULT IoOpen(const std::string& resource, IInstrErrorPoller* poller,
                         IErrorReporter* reporter, IEnumFormatter* formatter);
  virtual HRESULT IoClose();
  virtual HRESULT WriteCommandFormatted(std::int32_t anchor, const IoArgumentList& arguments);
  virtual HRESULT WriteCommandText();
  virtual HRESULT WriteQueryFormatted(std::int32_t anchor, const IoArgumentList& arguments);
  virtual HRESULT WriteQueryText();
  virtual HRESULT QueryFormatted(std::int32_t timeout, const IoArgumentList& arguments);
  virtual HRESULT IoClear();
  virtual HRESULT IoReadStatusByte(std::int32_t* status);
  virtual HRESULT IoSetInteger(std::int32_t value);
  virtual HRESULT IoGetInteger(std::int32_t* value);
  virtual HRESULT QueryResponse(VARIANT* response, std::int32_t timeout);
  virtual HRESULT QueryString(std::string* text, std::int32_t largestLength, std::int32_t timeout);
  virtual HRESULT QueryByte(std::uint8_t* value, std::int32_t timeout);
  virtual HRESULT QueryInt16(std::int16_t* value, std::int32_t timeout);
  virtual HRESULT QueryInt32(std::int32_t* value, std::int32_t timeout);
  virtual HRESULT QuerySingle(float* value, std::int32_t timeout);
  virtual HRESULT QueryDouble(double* value, std::int32_t timeout);
  virtual HRESULT QueryBool(VARIANT_BOOL* value, std::int32_t timeout);
  virtual HRESULT Printf(const std::string& format, const IoArgumentList& arguments);
  virtual HRESULT PrintfQuery(const std::string& format, const IoArgumentList& arguments);
  virtual HRESULT TransferCountedString(const std::string& text, std::int32_t second, std::int32_t* count,
                                        std::int32_t third);
  virtual HRESULT QueryByteValue(const std::string& command, std::uint8_t* value, std::int32_t timeout);
  virtual HRESULT QueryInt16Value(const std::string& command, std::int16_t* value, std::int32_t timeout);
  virtual HRESULT QueryInt32Value(const std::string& command, std::int32_t* value, std::int32_t timeout);
  virtual HRESULT QuerySingleValue(const std::string& command, float* value, std::int32_t timeout);
  virtual HRESULT QueryDoubleValue(const std::string& command, double* value, std::int32_t timeout);
  virtual HRESULT QueryfString(const std::string& format, std::string* text, std::int32_t ignoredLength,
                               const IoArgumentList& arguments);
  virtual HRESULT QueryfByte(const std::string& format, std::uint8_t* value, const IoArgumentList& arguments);
  virtual HRESULT QueryfInt16(const std::string& format, std::int16_t* value, const IoArgumentList& arguments);
  virtual HRESULT QueryfInt32(const std::string& format, std::int32_t* value, const IoArgumentList& arguments);
  virtual HRESULT QueryfSingle(const std::string& format, float* value, const IoArgumentList& arguments);
  virtual HRESULT QueryfDouble(const std::string& format, double* value, const IoArgumentList& arguments);
  virtual HRESULT CountedTransferC(void* data, std::int32_t count, std::int32_t timeout);
  // keep false: the I/O object's text setting is emptied for the read and put back after it.
  virtual HRESULT ReadStringKeepSetting(std::string* text, std::int32_t ignored, std::int32_t timeout,
                                        bool keep);
  virtual HRESULT CountedTransferCEx(void* data, std::int32_t count, std::int32_t extra, std::int32_t timeout);
  virtual HRESULT CountedTransferA(void* data, std::int32_t count, std::int32_t timeout);
  virtual HRESULT WriteText(const std::string& text, std::int32_t timeout);
  virtual HRESULT CountedTransferAEx(void* data, std::int32_t count, std::int32_t extra, std::int32_t timeout);
  virtual HRESULT CountedTransferB(void* data, std::int32_t count, std::int32_t timeout);
  virtual HRESULT WriteQueryTextString(const std::string& text, std::int32_t timeout);
  virtual HRESULT CountedTransferBEx(void* data, std::int32_t count, std::int32_t extra, std::int32_t timeout);
  virtual HRESULT WriteTextEnd(const std::string& text, bool end, std::int32_t timeout);
  // VT_UI1, VT_I2, VT_I4, VT_R4 or VT_R8; any other type E_INVALIDARG.
  virtual HRESULT WriteVariant(const VARIANT& value, std::int32_t ignored, bool end, std::int32_t timeout);
  virtual HRESULT WriteByte(std::uint8_t value, bool end, std::int32_t timeout);
  virtual HRESULT WriteInt32(std::int32_t value, bool end, std::int32_t timeout);
  virtual HRESULT WriteDouble(double value, bool end, std::int32_t timeout);
  // A VARIANT holding a SAFEARRAY directly or by reference; anything else E_INVALIDARG.
  virtual HRESULT WriteArrayVariantA(const VARIANT& values, bool end, std::int32_t timeout);
  virtual HRESULT WriteArrayA(SAFEARRAY* values, bool end, std::int32_t timeout);
  virtual HRESULT WriteArrayA(const double* values, std::int32_t count, bool end, std::int32_t timeout);
  virtual HRESULT WriteArrayA(const std::int32_t* values, std::int32_t count, bool end, std::int32_t timeout);
  virtual HRESULT WriteArrayA(const std::int16_t* values, std::int32_t count, bool end, std::int32_t timeout);
  virtual HRESULT WriteArrayVariantB(const VARIANT& values, bool end, std::int32_t timeout);
  virtual HRESULT WriteArrayB(SAFEARRAY* values, bool end, std::int32_t timeout);
  virtual HRESULT WriteArrayB(const double* values, std::int32_t count, bool end, std::int32_t timeout);
  virtual HRESULT WriteArrayB(const std::int32_t* values, std::int32_t count, bool end, std::int32_t timeout);
  virtual HRESULT WriteArrayB(const std::int16_t* values, std::int32_t count, bool end, std::int32_t timeout);
  virtual HRESULT WriteArrayB(const std::uint8_t* values, std::int32_t count, bool end, std::int32_t timeout);
  virtual HRESULT ReadResponse(VARIANT* response, std::int32_t timeout);
  virtual HRESULT ReadString(std::string* text, std::int32_t timeout);
  // On success *value is cleared and then holds VT_R8; a null value is E_POINTER after the read.
  virtual HRESULT ReadDoubleVariant(std::int32_t ignored, VARIANT* value, bool end, std::int32_t timeout);
  virtual HRESULT ReadByte(std::uint8_t* value, bool end, std::int32_t timeout);
  virtual HRESULT ReadInt32(std::int32_t* value, bool end, std::int32_t timeout);
  virtual HRESULT ReadDouble(double* value, bool end, std::int32_t timeout);
  // Element types VT_UI1, VT_I2, VT_I4, VT_R4, VT_R8 and (first form only) VT_BSTR.
  virtual HRESULT ReadArrayA(VARTYPE type, std::int32_t argument, void* buffer);
  virtual HRESULT ReadArrayVariantA(VARTYPE type, std::int32_t argument, VARIANT* values, std::int32_t fourth);
  virtual HRESULT ReadArrayA(double* values, std::int32_t* count, std::int32_t timeout);
  virtual HRESULT ReadArrayA(std::int32_t* values, std::int32_t* count, std::int32_t timeout);
  virtual HRESULT ReadArrayA(std::int16_t* values, std::int32_t* count, std::int32_t timeout);
  virtual HRESULT ReadArrayA(std::uint8_t* values, std::int32_t* count, std::int32_t timeout);
  virtual HRESULT ReadArrayB(VARTYPE type, std::int32_t argument, void* buffer);
  virtual HRESULT ReadArrayVariantB(VARTYPE type, std::int32_t argument, VARIANT* values, std::int32_t fourth);
  virtual HRESULT ReadArrayB(double* values, std::int32_t* count, std::int32_t timeout);
  virtual HRESULT ReadArrayB(std::int32_t* values, std::int32_t* count, std::int32_t timeout);
  virtual HRESULT ReadArrayB(std::int16_t* values, std::int32_t* count, std::int32_t timeout);
  virtual HRESULT FlushWrite(bool end, std::int32_t timeout);
  virtual HRESULT IoSetInteger2(std::int32_t value);
  // Mask 16, 32 or 48; any other mask E_INVALIDARG.
  virtual HRESULT FlushBuffers(std::int32_t mask, std::int32_t timeout);
  // ===== Message-based I/O helpers : end ==============================================

  // --- Tree building and walks --------------------------------------------------------
  // Links this node into the tree and makes its repeated-capability instances.
  HRESULT AttachNode(CDriver* driver, CNode* parent);
  // Makes the instances of one class below this node: static names, then physical names.
  // On a failure the instances made so far are taken down again and the class gets no
  // entry; an entry that is replaced has its instances taken down.
  HRESULT CreateRepCapInstances(const RepCapDescriptor& descriptor);
  void ResetTree();                  // OnReset here and below
  void InvalidateCachedValues();     // every cache entry here and below

  // --- Children and cache entries -----------------------------------------------------
  using ChildArray = std::vector<CRepCap*>;  // one counted reference per instance
  // The instances of a class below this node; null when the class has no entry.
  const ChildArray* GetChildren(const std::string& className) const;
  const std::map<std::string, ChildArray>& GetChildMap() const { return children; }
  // Takes the entry of a class down: each instance's subtree is detached, then released.
  void RemoveChildren(const std::string& className);
  void SetCacheEntry(const std::string& key, std::unique_ptr<ICacheEntry> entry);
  void ClearCacheEntries();

  // --- Channel collection helpers (after the caller checked the session) -------------
  // The instance of a class named by a (virtual or physical) name, through iid. Takes
  // ownership of the name. E_POINTER / E_UNEXPECTED (no entry) carry no error information.
  HRESULT GetRepCapItem(const std::string& className, BSTR name, REFIID iid, void** item);
  HRESULT GetRepCapCount(const std::string& className, LONG* count);
  // The instance name of the index-th instance (1-based) of a class, looked up under the
  // repeated-capability name (e.g. "Channel").
  HRESULT GetRepCapName(const std::string& className, const std::string& repCapName,
                        LONG index, BSTR* name);

 protected:
  CDriver* DriverLink() const { return driver; }
  CNode* ParentLink() const { return parent; }

  // Command and response formats of the message-based I/O helpers; nothing in this
  // driver adds to them.
  std::vector<std::string> commandFormats;
  std::vector<std::string> responseFormats;

 private:
  void DetachAndRelease(ChildArray& instances);

  CDriver* driver = nullptr;
  CNode* parent = nullptr;
  std::map<std::string, ChildArray> children;
  std::map<std::string, std::unique_ptr<ICacheEntry>> cacheEntries;
};
