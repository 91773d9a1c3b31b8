/*
 * Answers QueryInterface from a class's table through one shared search, whose flag alone
 * separates the two entry points.
 */
#include "platform/com_support/com_interface_table.h"

namespace {

HRESULT Answer(void* object, const ComInterfaceEntry& entry, void** out) {
  IUnknown* found = entry.get(object);
  found->AddRef();
  *out = found;
  return S_OK;
}

HRESULT Search(void* object, const ComInterfaceEntry* table, REFIID iid, void** out,
               bool unknownFromFirstRow) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // An empty table has no first row to answer IID_IUnknown with.
  if (table == nullptr || table[0].iid == nullptr) return E_NOINTERFACE;
  // Comes before the walk, so IID_IUnknown gets row 0's pointer whatever identifier that row
  // carries; without the flag it matches only a row that lists it.
  if (unknownFromFirstRow && IsEqualIID(iid, IID_IUnknown)) return Answer(object, table[0], out);
  for (const ComInterfaceEntry* entry = table; entry->iid != nullptr; ++entry) {
    if (IsEqualIID(iid, *entry->iid)) return Answer(object, *entry, out);
  }
  return E_NOINTERFACE;
}

}  // namespace

HRESULT ComTableQueryInterface(void* object, const ComInterfaceEntry* table, REFIID iid,
                               void** out) {
  return Search(object, table, iid, out, true);
}

HRESULT ComTableQueryInterfaceExceptUnknown(void* object, const ComInterfaceEntry* table,
                                            REFIID iid, void** out) {
  return Search(object, table, iid, out, false);
}
