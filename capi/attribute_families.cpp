/*
 * Supplies the two attribute getters that need no template, the identity lookup with or without a
 * session and the constant prefix.
 */
#include "capi/attribute_families.h"

#include "capi/session_bridge.h"

namespace capi {

ViStatus GetIdentityForAttribute(ViSession vi, ComPtr<IIviDriverIdentity>* identity) {
  if (vi != VI_NULL) return GetIdentityInterface(vi, identity);
  identity->Reset();
  ComPtr<IUnknown> object;
  if (FAILED(CreateDriverObject(&object)) || !object) return VI_ERROR;
  ClearComErrorInfo();
  // The local reference ends at return, so identity alone then holds the object.
  const ViStatus status = HResultToViStatus(VI_NULL, object.As(identity));
  if (status < VI_SUCCESS) identity->Reset();
  return status;
}

ViStatus GetSpecificDriverPrefix(ViSession, ViConstString, ViInt32 bufferSize, ViChar* buffer) {
  return CopyTextToBuffer(std::string(kSpecificDriverPrefix), bufferSize, buffer);
}

}  // namespace capi
