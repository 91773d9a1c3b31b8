/*
 * Tells whether an interface identifier is in a null-ended list, and fills in a COM error object
 * completely before handing it to the calling thread.
 */
#include "platform/com_support/com_error_info.h"

#include <oleauto.h>

#include "platform/com_support/com_ptr.h"

namespace {

LPOLESTR Text(const wchar_t* text) { return const_cast<LPOLESTR>(text ? text : L""); }

}  // namespace

bool ComIidListContains(const IID* const* list, REFIID iid) {
  if (list == nullptr) return false;
  for (; *list != nullptr; ++list) {
    if (IsEqualIID(iid, **list)) return true;
  }
  return false;
}

HRESULT SetComErrorInfo(const wchar_t* description, const wchar_t* source, REFIID iid,
                        const wchar_t* helpFile, DWORD helpContext) noexcept {
  ComPtr<ICreateErrorInfo> create;
  HRESULT hr = CreateErrorInfo(create.Out());
  if (FAILED(hr)) return hr;
  // All the setters run before the first failure is looked for; with helpContext 0 both help steps
  // count as S_OK, so a helpFile given without a context is ignored.
  const HRESULT steps[] = {
      create->SetDescription(Text(description)),
      create->SetSource(Text(source)),
      create->SetGUID(iid),
      helpContext != 0 ? create->SetHelpFile(Text(helpFile)) : S_OK,
      helpContext != 0 ? create->SetHelpContext(helpContext) : S_OK,
  };
  for (HRESULT step : steps) {
    if (FAILED(step)) return step;
  }
  ComPtr<IErrorInfo> info;
  hr = create.As(&info);
  if (FAILED(hr)) return hr;
  return SetErrorInfo(0, info.Get());
}
