// A fault that tests of store clients put on one member of the stand-in's objects, to see
// how a client meets a store that fails. Only the DLL's export StandInSetTestFault sets
// one, and nothing but tests calls it; with no fault set every object answers as usual
// and the check costs one atomic read per Invoke.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

enum class TestFaultKind : int {
  kNone = 0,
  kUnknownName = 1,     // GetIDsOfNames does not know the member (DISP_E_UNKNOWNNAME)
  kRaise = 2,           // Invoke raises: DISP_E_EXCEPTION, scode hr, with a description
  kRaiseBare = 3,       // the same with no description
  kReturn = 4,          // Invoke returns hr and sets no error information
  kReturnWithInfo = 5,  // Invoke returns hr and sets error information with a description
  kWrongType = 6,       // Invoke succeeds with a value no member has (an array of integers)
};

struct TestFault {
  TestFaultKind kind = TestFaultKind::kNone;
  HRESULT hr = S_OK;
};

// Puts the fault on `member`: "Interface.Member" (such as "IIviDriverSession.HardwareAsset")
// or a bare member name for every interface, compared without regard to case; a null
// member or kind 0 takes the fault away. E_INVALIDARG for a kind not listed above.
HRESULT SetTestFault(const wchar_t* member, int kind, HRESULT hr);

// The fault on the member of the interface that `info` describes (kind kNone for none).
TestFault FindTestFault(ITypeInfo* info, const wchar_t* member);
// The same for a member by DISPID; *member receives its name when a fault is found.
TestFault FindTestFault(ITypeInfo* info, DISPID id, std::wstring* member);

// What Invoke does for a fault of kinds kRaise to kWrongType.
HRESULT ApplyTestFault(const TestFault& fault, const std::wstring& member, VARIANT* result,
                       EXCEPINFO* exception);
