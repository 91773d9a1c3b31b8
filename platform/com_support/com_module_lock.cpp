#include "platform/com_support/com_module_lock.h"

#include <atomic>

namespace {

// Constant-initialised: objects made while other statics are still being built
// (or torn down) count correctly.
std::atomic<LONG> lockCount{0};

}  // namespace

LONG ComModuleLock::Lock() { return ++lockCount; }
LONG ComModuleLock::Unlock() { return --lockCount; }
LONG ComModuleLock::Count() { return lockCount.load(); }
