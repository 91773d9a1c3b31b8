// Reads the IVI Configuration Store's objects by member name through IDispatch, which the
// server's interfaces offer as dual interfaces, so nothing depends on a server's table
// layout. Each object carries the path by which the configuration reached it, so that a
// failure names the member that failed ("DriverSession.VirtualNames.Item(2).MapTo").
//
// A failure ends the read with the store's HRESULT. When the store raised it as an
// exception with a description, the thread's error information is the store's own; any
// other failure (a member the server does not know, a value of the wrong type, no object
// where one is needed, a failure the store did not describe) is reported through the
// session's error reporter, naming the member and the HRESULT, with the store's own
// description after them when it left one.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <cstdint>
#include <string>

#include "framework/error_reporter.h"
#include "platform/com_support/com_ptr.h"
#include "platform/com_support/com_variant.h"

// A store object and the path by which the configuration reached it.
struct StoreObject {
  ComPtr<IDispatch> object;
  std::string path;

  IDispatch* Get() const { return object.Get(); }
  explicit operator bool() const { return static_cast<bool>(object); }
};

class ConfigStoreReader {
 public:
  // With no reporter a failure leaves no error information at all: for the lookups whose
  // failure only means that there is nothing to find.
  explicit ConfigStoreReader(IErrorReporter* reporter) : reporter_(reporter) {}

  // A member read, or a method called, by name with no or one argument.
  HRESULT Value(const StoreObject& owner, const std::wstring& member, VARIANT* result,
                const VARIANT* argument = nullptr);
  // An object member; an empty or null answer is none (S_OK and an empty *result).
  HRESULT Object(const StoreObject& owner, const std::wstring& member, StoreObject* result,
                 const VARIANT* argument = nullptr);
  // The same where none is a failure.
  HRESULT RequiredObject(const StoreObject& owner, const std::wstring& member, StoreObject* result);
  // Texts come back in the thread's ANSI code page.
  HRESULT Text(const StoreObject& owner, const std::wstring& member, std::string* text);
  HRESULT Bool(const StoreObject& owner, const std::wstring& member, bool* value);
  HRESULT Long(const StoreObject& owner, const std::wstring& member, std::int32_t* value);
  // A member's value converted to `type` (VT_BSTR, VT_BOOL, VT_I4 or VT_R8).
  HRESULT Converted(const StoreObject& owner, const std::wstring& member, VARTYPE type, ComVariant* value);

  // A collection's Count, and its Item by 1-based index or by name; an item that is no
  // object is a failure.
  HRESULT Count(const StoreObject& collection, std::int32_t* count);
  HRESULT Item(const StoreObject& collection, std::int32_t index, StoreObject* item);
  HRESULT Item(const StoreObject& collection, const std::wstring& name, StoreObject* item);

  // The object's interface `iid` (named `name` in reports), called through that
  // interface's own IDispatch part.
  HRESULT Typed(const StoreObject& object, const IID& iid, const char* name, StoreObject* typed);

 private:
  HRESULT Call(const StoreObject& owner, const std::wstring& member, const std::string& shown,
               VARIANT* result, const VARIANT* argument);
  HRESULT Collected(const StoreObject& collection, const VARIANT& key, const std::string& shown,
                    StoreObject* item);
  HRESULT Raised(EXCEPINFO& exception, const std::string& shown);
  // Reports "<member> failed" (the store's failure) or "<member> gave no <kind>" (an
  // answer the configuration cannot use) and returns hr.
  HRESULT Failed(const std::string& shown, HRESULT hr, const std::string& storeDescription);
  HRESULT GaveNo(const std::string& shown, const char* kind, HRESULT hr);
  HRESULT Report(HRESULT hr, const std::string& text);

  IErrorReporter* reporter_;
};
