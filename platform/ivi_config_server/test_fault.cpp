/*
 * Keeps one process-wide test fault and answers for it inside the objects' IDispatch methods.
 * SetTestFault stores the member name and the fault under a lock and then sets an atomic flag. The
 * lookups read that flag first, so they build strings and take the lock only while a fault is set.
 * A lookup by DISPID finds the member's name and passes it to the lookup by name, and
 * ApplyTestFault turns the fault found into what Invoke returns.
 */
#include "platform/ivi_config_server/test_fault.h"

#include <oleauto.h>

#include <atomic>

#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_strings.h"
#include "platform/com_support/critical_section.h"
#include "platform/ivi_config_server/standin_module.h"

namespace {

std::atomic<bool> faultSet{false};
CriticalSection faultLock;
std::wstring faultMember;  // guarded by faultLock, as is faultValue
TestFault faultValue;

// Empty when there is no type information or its name cannot be read; the qualified name then
// starts with the dot, so a fault set as "Interface.Member" does not match, while a bare member
// name still does.
std::wstring InterfaceName(ITypeInfo* info) {
  ComBstr name;
  if (info == nullptr || FAILED(info->GetDocumentation(MEMBERID_NIL, name.Out(), nullptr, nullptr, nullptr))) {
    return std::wstring();
  }
  return std::wstring(name.Get(), name.Length());
}

std::wstring Described(const std::wstring& member) { return L"Test fault on '" + member + L"'."; }

}  // namespace

HRESULT SetTestFault(const wchar_t* member, int kind, HRESULT hr) {
  if (kind < static_cast<int>(TestFaultKind::kNone) || kind > static_cast<int>(TestFaultKind::kWrongType)) {
    return E_INVALIDARG;
  }
  CriticalSectionLock hold(faultLock);
  const bool set = member != nullptr && kind != 0;
  faultMember = set ? member : L"";
  faultValue = set ? TestFault{static_cast<TestFaultKind>(kind), hr} : TestFault{};
  faultSet = set;
  return S_OK;
}

// Called inside IDispatch methods: out of memory here means no fault, never an exception.
TestFault FindTestFault(ITypeInfo* info, const wchar_t* member) {
  // If the fault is taken away between this check and the lock, the answer is still kNone, because
  // faultValue was reset under the same lock.
  if (!faultSet.load() || member == nullptr) return TestFault{};
  try {
    const std::wstring qualified = InterfaceName(info) + L"." + member;
    CriticalSectionLock hold(faultLock);
    if (SameTextIgnoringCase(faultMember, member) || SameTextIgnoringCase(faultMember, qualified)) {
      return faultValue;
    }
  } catch (...) {
  }
  return TestFault{};
}

TestFault FindTestFault(ITypeInfo* info, DISPID id, std::wstring* member) {
  if (!faultSet.load() || info == nullptr) return TestFault{};
  try {
    ComBstr name;
    if (FAILED(info->GetDocumentation(id, name.Out(), nullptr, nullptr, nullptr)) || !name.Get()) return TestFault{};
    const TestFault fault = FindTestFault(info, name.Get());
    if (fault.kind != TestFaultKind::kNone) *member = std::wstring(name.Get(), name.Length());
    return fault;
  } catch (...) {
    return TestFault{};
  }
}

HRESULT ApplyTestFault(const TestFault& fault, const std::wstring& member, VARIANT* result,
                       EXCEPINFO* exception) try {
  switch (fault.kind) {
    case TestFaultKind::kRaise:
    case TestFaultKind::kRaiseBare:
      // With nowhere to put the details, hr itself is the only way to tell the caller which error
      // was raised.
      if (exception == nullptr) return fault.hr;
      *exception = EXCEPINFO{};
      exception->scode = fault.hr;
      exception->bstrSource = SysAllocString(L"IviConfigServerStandIn");
      if (fault.kind == TestFaultKind::kRaise) exception->bstrDescription = SysAllocString(Described(member).c_str());
      return DISP_E_EXCEPTION;
    case TestFaultKind::kReturnWithInfo:
      return StoreError(fault.hr, Described(member));
    case TestFaultKind::kWrongType:
      if (result != nullptr) {
        // Made before the result is touched, so running out of memory leaves the caller's VARIANT
        // as it was. Afterwards the array belongs to the caller, whose VariantClear frees it.
        SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 1);
        if (array == nullptr) return E_OUTOFMEMORY;
        VariantInit(result);
        V_VT(result) = VT_ARRAY | VT_I4;
        V_ARRAY(result) = array;
      }
      return S_OK;
    default:
      // kReturn ends here: hr goes back with result and exception untouched.
      return fault.hr;
  }
} catch (...) {
  return E_OUTOFMEMORY;
}
