// The enumerator a collection's _NewEnum hands out: the items as they were when it was
// asked for, each a VT_DISPATCH.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <vector>

#include "platform/com_support/com_ptr.h"

HRESULT MakeEnumVariant(std::vector<ComPtr<IDispatch>> items, IUnknown** out);
