// The module's lock count: live COM objects plus class-factory locks. The DLL may be
// unloaded only while it is 0. One count per module (each DLL links its own copy of
// this library), changed atomically from any thread.
#pragma once

#include <windows.h>

class ComModuleLock {
 public:
  // Each returns the count after the change.
  static LONG Lock();
  static LONG Unlock();
  static LONG Count();
};
