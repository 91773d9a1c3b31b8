// The attribute table: the 43 attribute IDs of the C interface, each with its type,
// its getter and, unless it is read-only, its setter; and the dispatch from the ten
// accessors to them. Filled once, at the first accessor call of the process (safely
// when two threads get there at once), and only read afterwards.
#pragma once

#include <unordered_map>
#include <variant>

#include "capi/driver_declarations.h"

enum class IviCAttributeType { kViInt32 = 1, kViReal64 = 3, kViBoolean = 4, kViSession = 5, kViString = 6 };

template <class T>
using TypedAttributeGetter = ViStatus (*)(ViSession vi, ViConstString repCap, T* value);
using StringAttributeGetter = ViStatus (*)(ViSession vi, ViConstString repCap, ViInt32 bufferSize,
                                           ViChar* value);
template <class T>
using TypedAttributeSetter = ViStatus (*)(ViSession vi, ViConstString repCap, T value);

using AttributeGetCallback =
    std::variant<std::monostate, TypedAttributeGetter<ViBoolean>, TypedAttributeGetter<ViInt32>,
                 TypedAttributeGetter<ViReal64>, TypedAttributeGetter<ViSession>,
                 StringAttributeGetter>;
using AttributeSetCallback =
    std::variant<std::monostate, TypedAttributeSetter<ViBoolean>, TypedAttributeSetter<ViInt32>,
                 TypedAttributeSetter<ViReal64>, TypedAttributeSetter<ViSession>,
                 TypedAttributeSetter<ViConstString>>;

struct IviCAttributeEntry {
  IviCAttributeType type;
  AttributeGetCallback getter;
  AttributeSetCallback setter;  // monostate for a read-only attribute
};

class CIviCAttributeManager {
 public:
  virtual ~CIviCAttributeManager() = default;
  // Records the text of an accessor's own error on the session; returns status.
  virtual ViStatus ReportError(ViSession vi, ViStatus status) const = 0;
};

class CIviCAttributeMap : public CIviCAttributeManager {
 public:
  static constexpr std::size_t kAttributes = 43;

  static const CIviCAttributeMap& Instance();
  const IviCAttributeEntry* Find(ViAttr id) const;
  std::size_t Size() const { return entries_.size(); }
  ViStatus ReportError(ViSession vi, ViStatus status) const override;

 private:
  CIviCAttributeMap() { RegisterAttributes(); }
  void RegisterAttributes();

  std::unordered_map<ViAttr, IviCAttributeEntry> entries_;
};

// The bodies of the accessors.
ViStatus DispatchGetAttribute(ViSession vi, ViConstString repCap, ViAttr id, ViBoolean* value);
ViStatus DispatchGetAttribute(ViSession vi, ViConstString repCap, ViAttr id, ViInt32* value);
ViStatus DispatchGetAttribute(ViSession vi, ViConstString repCap, ViAttr id, ViReal64* value);
ViStatus DispatchGetAttribute(ViSession vi, ViConstString repCap, ViAttr id, ViSession* value);
ViStatus DispatchGetAttribute(ViSession vi, ViConstString repCap, ViAttr id, ViInt32 bufferSize,
                              ViChar* value);
ViStatus DispatchSetAttribute(ViSession vi, ViConstString repCap, ViAttr id, ViBoolean value);
ViStatus DispatchSetAttribute(ViSession vi, ViConstString repCap, ViAttr id, ViInt32 value);
ViStatus DispatchSetAttribute(ViSession vi, ViConstString repCap, ViAttr id, ViReal64 value);
ViStatus DispatchSetAttribute(ViSession vi, ViConstString repCap, ViAttr id, ViSession value);
ViStatus DispatchSetAttribute(ViSession vi, ViConstString repCap, ViAttr id, ViConstString value);
