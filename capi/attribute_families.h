// The getters and setters behind the attribute table, one template per family. Each
// instance is the callback of one attribute: the COM property is a template argument,
// and the C value type follows from it (VARIANT_BOOL: ViBoolean; long and
// enumerations: ViInt32; double: ViReal64; BSTR: a text).
#pragma once

#include <tuple>

#include "capi/export_families.h"

namespace capi {

constexpr const char* kAttributeValueNullText = "Parameter AttributeValue is VI_NULL.";
constexpr const char* kSpecificDriverPrefix = "QORBRTDSimulator";

template <class Com>
struct CValue {
  static_assert(std::is_enum<Com>::value, "no C type for this COM type");
  using Type = ViInt32;
};
template <>
struct CValue<VARIANT_BOOL> {
  using Type = ViBoolean;
};
template <>
struct CValue<LONG> {
  using Type = ViInt32;
};
template <>
struct CValue<double> {
  using Type = ViReal64;
};
template <>
struct CValue<BSTR> {
  using Type = ViConstString;
};

// The C type of a getter's value, and of a setter's (its last parameter).
template <auto Getter>
using GetValue = typename CValue<OutTypeOf<Getter>>::Type;
template <auto Setter>
using SetValue = typename CValue<typename MethodTraits<decltype(Setter)>::Last>::Type;

// Reads a value property of an interface the caller fetched.
template <auto Getter, class I>
ViStatus ReadValue(ViSession vi, I* object, GetValue<Getter>* value) {
  OutTypeOf<Getter> local{};
  const ViStatus status = HResultToViStatus(vi, Invoke(object, Getter, std::tuple<>(), &local));
  if (IviCSucceeded(status)) *value = FromCom(local);
  return status;
}

template <auto Getter, class I>
ViStatus ReadText(ViSession vi, I* object, ViInt32 bufferSize, ViChar* buffer) {
  ComBstr text;
  const ViStatus status = HResultToViStatus(vi, Invoke(object, Getter, std::tuple<>(), text.Out()));
  if (!IviCSucceeded(status)) return status;
  return CallOrCopy(status, CopyBstrToBuffer(text, bufferSize, buffer));
}

// G1: a driver-wide value; the selector is not used.
template <class I, auto Getter>
ViStatus GetDriverValue(ViSession vi, ViConstString, GetValue<Getter>* value) {
  if (value == nullptr) return RefuseNull(vi, kAttributeValueNullText);
  ComPtr<I> driver;
  const ViStatus status = GetDriverInterface(vi, &driver);
  if (status != VI_SUCCESS) return status;
  return ReadValue<Getter>(vi, driver.Get(), value);
}

// G1 as QueryInstrumentStatus has it: the driver is asked first, and a null value
// pointer then gives VI_ERROR without a text.
template <class I, auto Getter>
ViStatus GetDriverValueCheckedAfter(ViSession vi, ViConstString, GetValue<Getter>* value) {
  ComPtr<I> driver;
  ViStatus status = GetDriverInterface(vi, &driver);
  if (status != VI_SUCCESS) return status;
  GetValue<Getter> local{};
  status = ReadValue<Getter>(vi, driver.Get(), &local);
  if (!IviCSucceeded(status)) return status;
  if (value == nullptr) return CallOrCopy(status, VI_ERROR);
  *value = local;
  return status;
}

// G2: the first selected channel (ranges refused); a selector of no channel gives
// VI_ERROR.
template <class I, auto Getter>
ViStatus GetChannelValue(ViSession vi, ViConstString selector, GetValue<Getter>* value) {
  if (value == nullptr) return RefuseNull(vi, kAttributeValueNullText);
  InterfaceList<I> channels;
  const ViStatus status = GetChannelFacets(vi, selector, false, &channels);
  if (status != VI_SUCCESS) return status;
  if (channels.empty()) return VI_ERROR;
  return ReadValue<Getter>(vi, channels.front().Get(), value);
}

// G3: a driver-wide text by the text copy rule.
template <class I, auto Getter>
ViStatus GetDriverText(ViSession vi, ViConstString, ViInt32 bufferSize, ViChar* buffer) {
  ComPtr<I> driver;
  const ViStatus status = GetDriverInterface(vi, &driver);
  if (status != VI_SUCCESS) return status;
  return ReadText<Getter>(vi, driver.Get(), bufferSize, buffer);
}

// The identity interface for G4: the session's driver, or for VI_NULL a driver object
// of the call's own, never initialised, gone when the reference goes.
ViStatus GetIdentityForAttribute(ViSession vi, ComPtr<IIviDriverIdentity>* identity);

// G4: identity values and texts, also without a session.
template <auto Getter>
ViStatus GetIdentityValue(ViSession vi, ViConstString, GetValue<Getter>* value) {
  if (value == nullptr) return RefuseNull(vi, kAttributeValueNullText);
  ComPtr<IIviDriverIdentity> identity;
  const ViStatus status = GetIdentityForAttribute(vi, &identity);
  if (status != VI_SUCCESS) return status;
  return ReadValue<Getter>(vi, identity.Get(), value);
}

template <auto Getter>
ViStatus GetIdentityText(ViSession vi, ViConstString, ViInt32 bufferSize, ViChar* buffer) {
  ComPtr<IIviDriverIdentity> identity;
  const ViStatus status = GetIdentityForAttribute(vi, &identity);
  if (status != VI_SUCCESS) return status;
  return ReadText<Getter>(vi, identity.Get(), bufferSize, buffer);
}

// G5: the driver's prefix, a constant; neither session nor selector is used.
ViStatus GetSpecificDriverPrefix(ViSession vi, ViConstString, ViInt32 bufferSize, ViChar* buffer);

// S1: a driver-wide setter; the selector is not used.
template <class I, auto Setter>
ViStatus SetDriverValue(ViSession vi, ViConstString, SetValue<Setter> value) {
  return CallDriver<I>(vi, Setter, value);
}

// S2: every selected channel, ranges allowed, stopping at the first status that is
// not VI_SUCCESS.
template <class I, auto Setter>
ViStatus SetChannelValue(ViSession vi, ViConstString selector, SetValue<Setter> value) {
  return CallOnChannels<I>(vi, selector, Setter, value);
}

}  // namespace capi
