// COM on the threads that call the C functions.
#pragma once

#include <windows.h>

// Makes sure COM can be used on the calling thread. The library starts COM in the
// multithreaded apartment on a thread where nobody started it, once, and never
// stops it there; a thread the caller already put into an apartment, single- or
// multithreaded, is used as it is. 0, or the failure of starting COM.
HRESULT EnsureComInitialized();
