// The classes of the trace-listener category, kept for the whole process between
// Initialize calls.
//
// Asking the component-categories manager for a category's classes reads every class key
// of the registry: hundreds of milliseconds under Wine, where each registry read is a
// request to the one wineserver, so sessions initialized on many threads waited for one
// another there. The list is taken again only when a class registration may have changed
// since it was taken: a registry change notification on the class keys of the machine and
// of the user, armed before each enumeration, tells. Anything that keeps the notification
// from being armed means no keeping: every call enumerates, as before.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/com_support/critical_section.h"

class ListenerClassCache {
 public:
  // The one cache of the process.
  static ListenerClassCache& Instance();

  // The classes of the trace-listener category: the kept list while no class key changed
  // since it was taken, else a new enumeration. Fails as the categories manager does.
  HRESULT Classes(std::vector<CLSID>* classes);

  ListenerClassCache(const ListenerClassCache&) = delete;
  ListenerClassCache& operator=(const ListenerClassCache&) = delete;

 private:
  ListenerClassCache();
  ~ListenerClassCache();

  // Starts watching the class keys; false when a watch could not be armed.
  bool Arm();
  static HRESULT Enumerate(std::vector<CLSID>* classes);

  CriticalSection lock_;
  HANDLE changed_ = nullptr;
  HKEY keys_[2] = {};
  bool kept_ = false;
  std::vector<CLSID> classes_;
};
