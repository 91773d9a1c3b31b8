// The arrays of doubles that the channel methods exchange with a client: preset points
// in, coefficients and preset points out.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <vector>

#include "platform/com_support/com_safe_array.h"

// Reads a client's array in index order along its first dimension, every other
// dimension held at its lower bound (an index list always as long as the array has
// dimensions). The bounds are read first and their failure returned unchanged; then
// only an array of VT_R8 is read: any other element type, or one the array cannot
// tell, is refused with DISP_E_TYPEMISMATCH before any element is read. A failure to
// read an element ends the read and is returned unchanged. Throws std::bad_alloc.
HRESULT ReadDoubleArray(SAFEARRAY* array, std::vector<double>* values);

// A new one-dimensional VT_R8 array with lower bound 0 and room for count values;
// empty when the system cannot make one.
ComSafeArray NewDoubleVector(std::size_t count);

// Stores values[i] at index i, in order, stopping at the first failure, which it returns.
HRESULT PutDoubles(SAFEARRAY* array, const std::vector<double>& values);

// Hands a complete new array to a caller's [in, out] array pointer, destroying the array
// the pointer held before. When that array cannot be destroyed (it is locked, say), the
// caller keeps it, the replacement is freed and the failure is returned.
HRESULT ReplaceCallerArray(SAFEARRAY** callerArray, ComSafeArray replacement);
