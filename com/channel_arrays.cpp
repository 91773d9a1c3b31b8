/*
 * Copies doubles between COM safe arrays and vectors, and swaps a finished array into a caller's
 * pointer. For output, NewDoubleVector makes the array, PutDoubles fills it and ReplaceCallerArray
 * hands it over. Each step reports failure to its caller.
 */
#include "com/channel_arrays.h"

#include <climits>

HRESULT ReadDoubleArray(SAFEARRAY* array, std::vector<double>* values) {
  LONG lower = 0;
  LONG upper = 0;
  HRESULT hr = SafeArrayGetLBound(array, 1, &lower);
  if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(array, 1, &upper);
  if (FAILED(hr)) return hr;

  VARTYPE type = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(array, &type)) || type != VT_R8 ||
      SafeArrayGetElemsize(array) != sizeof(double)) {
    return DISP_E_TYPEMISMATCH;
  }

  // Index k of the list belongs to dimension k + 1; only the first one moves.
  std::vector<LONG> indices(SafeArrayGetDim(array), 0);
  for (UINT dimension = 2; dimension <= indices.size(); ++dimension) {
    hr = SafeArrayGetLBound(array, dimension, &indices[dimension - 1]);
    if (FAILED(hr)) return hr;
  }
  // The wider counter can pass an upper bound of LONG_MAX without overflowing. Bounds 3 to 5
  // append three values; an empty array, whose upper bound is below its lower, appends none and
  // succeeds.
  for (long long index = lower; index <= upper; ++index) {
    indices[0] = static_cast<LONG>(index);
    double value = 0.0;
    hr = SafeArrayGetElement(array, indices.data(), &value);
    if (FAILED(hr)) return hr;
    values->push_back(value);
  }
  return S_OK;
}

ComSafeArray NewDoubleVector(std::size_t count) {
  // A larger count would be cut short by the cast and give too small an array.
  if (count > ULONG_MAX) return ComSafeArray();
  return ComSafeArray::Adopt(SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(count)));
}

HRESULT PutDoubles(SAFEARRAY* array, const std::vector<double>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    LONG index = static_cast<LONG>(i);
    double value = values[i];
    const HRESULT hr = SafeArrayPutElement(array, &index, &value);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT ReplaceCallerArray(SAFEARRAY** callerArray, ComSafeArray replacement) {
  if (*callerArray != nullptr) {
    const HRESULT hr = SafeArrayDestroy(*callerArray);
    // Returning before Detach leaves the replacement with its owner object.
    if (FAILED(hr)) return hr;
  }
  *callerArray = replacement.Detach();
  return S_OK;
}
