// COM error information: ISupportErrorInfo answered from a list of interface
// identifiers, and the helper that sets the calling thread's error information.
//
// A class lists the interfaces whose methods set error information:
//   static const IID* const* ErrorInfoInterfaces() {
//     static const IID* const list[] = {&__uuidof(IMeter), &__uuidof(IMeterSetup), nullptr};
//     return list;
//   }
// and derives from ComSupportErrorInfo<Meter> (ISupportErrorInfo goes in its table).
#pragma once

#include <windows.h>
#include <oaidl.h>

// True when the null-ended list holds iid.
bool ComIidListContains(const IID* const* list, REFIID iid);

template <class T>
class ComSupportErrorInfo : public ISupportErrorInfo {
 public:
  // S_OK for an interface of the class's list, S_FALSE for any other.
  STDMETHOD(InterfaceSupportsErrorInfo)(REFIID iid) override {
    return ComIidListContains(T::ErrorInfoInterfaces(), iid) ? S_OK : S_FALSE;
  }
};

// Sets the calling thread's COM error information (what a client reads back with
// GetErrorInfo). Null texts count as empty; the help file and context are set only when
// helpContext is not 0. Returns S_OK, or the failure of the system calls (then the
// thread's error information is left as it was).
HRESULT SetComErrorInfo(const wchar_t* description, const wchar_t* source, REFIID iid,
                        const wchar_t* helpFile = nullptr, DWORD helpContext = 0) noexcept;
