// The object map of a COM server: one entry per class the module registers, in the
// order registration runs them.
//
//   const ComObjectMapEntry kObjects[] = {
//       ComObjectEntryNotCreatable<Channel>(103),  // registered, no class object
//       ComObjectEntry<Driver>(102),
//   };
#pragma once

#include <windows.h>

#include "platform/com_support/com_class_factory.h"

struct ComObjectMapEntry {
  const CLSID* clsid;
  ComCreatorFunction create;  // null: the class has no class object
  UINT registryScriptId;      // the class's REGISTRY resource; 0: none
};

// T is a CComCoClass<T, &CLSID_T> class.
template <class T>
constexpr ComObjectMapEntry ComObjectEntry(UINT registryScriptId) {
  return {T::kClsid, &T::CreateInstance, registryScriptId};
}

template <class T>
constexpr ComObjectMapEntry ComObjectEntryNotCreatable(UINT registryScriptId) {
  return {T::kClsid, nullptr, registryScriptId};
}
