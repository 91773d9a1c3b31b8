#include "framework/listener_class_cache.h"

#include <comcat.h>

#include "framework/trace_listener_category.h"
#include "platform/com_support/com_ptr.h"

namespace {

constexpr ULONG kBatch = 64;
// Not declared by every SDK; where the system does not know it, arming without it still
// works (a notification then also fires when the arming thread ends: one more enumeration).
constexpr DWORD kThreadAgnostic = 0x10000000L;
constexpr DWORD kWatched = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;

// Every class of either hive: a category's classes are read below Software\Classes. Where
// that key does not exist (yet), the nearest key above it is watched, so its creation counts
// as a change too.
const HKEY kRoots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
const wchar_t* const kWatchedKeys[] = {L"Software\\Classes", L"Software", nullptr};

HKEY OpenWatched(HKEY root) {
  for (const wchar_t* name : kWatchedKeys) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, name, 0, KEY_NOTIFY, &key) == ERROR_SUCCESS) return key;
  }
  return nullptr;
}

}  // namespace

ListenerClassCache& ListenerClassCache::Instance() {
  static ListenerClassCache cache;
  return cache;
}

ListenerClassCache::ListenerClassCache() : changed_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  for (int i = 0; i < 2; ++i) keys_[i] = OpenWatched(kRoots[i]);
}

ListenerClassCache::~ListenerClassCache() {
  for (HKEY key : keys_) {
    if (key) RegCloseKey(key);
  }
  if (changed_) CloseHandle(changed_);
}

bool ListenerClassCache::Arm() {
  if (changed_ == nullptr || keys_[0] == nullptr || keys_[1] == nullptr) return false;
  ResetEvent(changed_);
  for (HKEY key : keys_) {
    LONG result = RegNotifyChangeKeyValue(key, TRUE, kWatched | kThreadAgnostic, changed_, TRUE);
    if (result == ERROR_INVALID_PARAMETER) result = RegNotifyChangeKeyValue(key, TRUE, kWatched, changed_, TRUE);
    if (result != ERROR_SUCCESS) return false;
  }
  return true;
}

HRESULT ListenerClassCache::Classes(std::vector<CLSID>* classes) {
  CriticalSectionLock hold(lock_);
  if (kept_ && WaitForSingleObject(changed_, 0) == WAIT_TIMEOUT) {
    *classes = classes_;
    return S_OK;
  }
  kept_ = false;
  // Armed before the enumeration: a change while it runs makes the next call enumerate.
  const bool watching = Arm();
  const HRESULT hr = Enumerate(classes);
  if (SUCCEEDED(hr) && watching) {
    classes_ = *classes;
    kept_ = true;
  }
  return hr;
}

HRESULT ListenerClassCache::Enumerate(std::vector<CLSID>* classes) {
  classes->clear();
  ComPtr<ICatInformation> categories;
  HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICatInformation, categories.OutVoid());
  if (FAILED(hr)) return hr;
  CATID wanted[] = {kTraceListenerCategory};
  ComPtr<IEnumGUID> found;
  hr = categories->EnumClassesOfCategories(1, wanted, 0, nullptr, found.Out());
  if (FAILED(hr)) return hr;
  CLSID batch[kBatch];
  for (;;) {
    ULONG fetched = 0;
    hr = found->Next(kBatch, batch, &fetched);
    classes->insert(classes->end(), batch, batch + fetched);
    if (hr != S_OK || fetched == 0) break;
  }
  return S_OK;
}
