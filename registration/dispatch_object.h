// An object of the Configuration Server called through IDispatch by member name, as any
// automation client calls it: so the program needs no declaration of the server's
// interfaces and works the same with every server that publishes those names.
// Every failing call throws ComCallError with the server's own text where it gave one.
// A member the object's default IDispatch does not know (DISP_E_UNKNOWNNAME) is looked up
// in the other interfaces of the object's class (its type information: IProvideClassInfo,
// else the class in the type library that describes the default interface) and called
// through the interface that has it, as a server that adds members in later interfaces
// offers them.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>
#include <vector>

#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_ptr.h"
#include "platform/com_support/com_variant.h"

namespace registration {

// An argument of a call: a text, a 32-bit integer or an object, owned by the argument.
class DispatchArgument {
 public:
  static DispatchArgument Text(const std::wstring& text);
  static DispatchArgument Long(long value);
  static DispatchArgument Object(IDispatch* object);
  const VARIANT& Value() const { return *value_.Get(); }

 private:
  ComVariant value_;
};

class DispatchObject {
 public:
  DispatchObject() = default;
  explicit DispatchObject(ComPtr<IDispatch> object) : object_(std::move(object)) {}

  IDispatch* Get() const { return object_.Get(); }

  // A property (with index arguments, as a collection's Item takes them).
  ComVariant Property(const wchar_t* name, const std::vector<DispatchArgument>& arguments = {}) const;
  // A property that holds an object.
  DispatchObject ObjectProperty(const wchar_t* name, const std::vector<DispatchArgument>& arguments = {}) const;
  // The same where the property may hold none: an object whose Get() is null then.
  DispatchObject OptionalObjectProperty(const wchar_t* name) const;
  void PutProperty(const wchar_t* name, DispatchArgument value) const;
  // Sets a property that holds an object (DISPATCH_PROPERTYPUTREF; a server that declares
  // the member as a plain property is set with DISPATCH_PROPERTYPUT).
  void PutReference(const wchar_t* name, DispatchArgument value) const;
  ComVariant Call(const wchar_t* name, const std::vector<DispatchArgument>& arguments = {}) const;

 private:
  ComVariant Invoke(const wchar_t* name, WORD flags, const std::vector<DispatchArgument>& arguments) const;
  ComPtr<IDispatch> object_;
};

// The arguments of one call, in their order.
template <class... A>
std::vector<DispatchArgument> Arguments(A&&... arguments) {
  std::vector<DispatchArgument> list;
  (list.push_back(std::forward<A>(arguments)), ...);
  return list;
}

// The text a property holds (VT_BSTR, or one that converts to it).
std::wstring TextOf(const ComVariant& value);

}  // namespace registration
