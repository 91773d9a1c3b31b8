// Owners of the descriptions an ITypeInfo lends out, released on scope exit.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace qorb::typelib_link {

// One borrowed description (TYPEATTR, FUNCDESC or VARDESC) and its release call.
template <typename T, void (STDMETHODCALLTYPE ITypeInfo::*Release)(T*)>
class ScopedTypeData {
 public:
  explicit ScopedTypeData(ITypeInfo* owner) : owner_(owner) {}
  ~ScopedTypeData() {
    if (data_) (owner_->*Release)(data_);
  }
  ScopedTypeData(const ScopedTypeData&) = delete;
  ScopedTypeData& operator=(const ScopedTypeData&) = delete;

  T** out() { return &data_; }
  const T* operator->() const { return data_; }
  const T& operator*() const { return *data_; }

 private:
  ITypeInfo* owner_;
  T* data_ = nullptr;
};

using ScopedTypeAttr = ScopedTypeData<TYPEATTR, &ITypeInfo::ReleaseTypeAttr>;
using ScopedFuncDesc = ScopedTypeData<FUNCDESC, &ITypeInfo::ReleaseFuncDesc>;
using ScopedVarDesc = ScopedTypeData<VARDESC, &ITypeInfo::ReleaseVarDesc>;

}  // namespace qorb::typelib_link
