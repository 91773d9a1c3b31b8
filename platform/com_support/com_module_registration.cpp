// The registration half of ComModule.
#include <utility>

#include "platform/com_support/com_code_module.h"
#include "platform/com_support/com_exception_guard.h"
#include "platform/com_support/com_first_failure.h"
#include "platform/com_support/com_module.h"
#include "platform/com_support/com_registrar.h"
#include "platform/com_support/com_strings.h"
#include "platform/com_support/com_type_lib_registration.h"

namespace {

// Sets the thread's locale for a scope and gives the caller's back.
class ThreadLocaleScope {
 public:
  // The initializer runs before the body, so saved_ holds the caller's locale and not the one set
  // here.
  explicit ThreadLocaleScope(LCID locale) : saved_(GetThreadLocale()) { SetThreadLocale(locale); }
  // A copy would set the saved locale a second time, at the end of its own scope.
  ThreadLocaleScope(const ThreadLocaleScope&) = delete;
  ThreadLocaleScope& operator=(const ThreadLocaleScope&) = delete;
  ~ThreadLocaleScope() { SetThreadLocale(saved_); }

 private:
  LCID saved_;
};

}  // namespace

HRESULT ComModule::RegisterServer(bool withTypeLib) {
  // Stands outside the guarded call, so the caller's locale comes back also when a step throws and
  // the guard turns that into an HRESULT.
  ThreadLocaleScope locale(LOCALE_SYSTEM_DEFAULT);
  return ComGuardedCall([this, withTypeLib] { return RunScripts(true, withTypeLib); });
}

HRESULT ComModule::UnregisterServer(bool withTypeLib) {
  ThreadLocaleScope locale(LOCALE_SYSTEM_DEFAULT);
  return ComGuardedCall([this, withTypeLib] { return RunScripts(false, withTypeLib); });
}

HRESULT ComModule::AddReplacements(RegistryReplacements* words) {
  const std::wstring path = ComCodeModulePath();
  if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
  (*words)["MODULE"] = WideToNarrow(path.data(), path.size(), CP_UTF8);
  if (settings_.appId != nullptr) (*words)["APPID"] = GuidRegistryText(*settings_.appId);
  return S_OK;
}

// Opens the root and builds the shared words once, before any script runs, so a failure of either
// leaves the registry's scripts unstarted. The call to AddReplacements is virtual, which is how a
// derived module's words reach every script. The root key stays open until the chosen walk has
// returned.
HRESULT ComModule::RunScripts(bool install, bool withTypeLib) {
  ClassesRootKey root;
  HRESULT hr = root.Open(perUser_);
  if (FAILED(hr)) return hr;
  RegistryReplacements words;
  hr = AddReplacements(&words);
  if (FAILED(hr)) return hr;
  return install ? RegisterAll(root.Get(), words, withTypeLib)
                 : UnregisterAll(root.Get(), words, withTypeLib);
}

HRESULT ComModule::RegisterAll(HKEY root, const RegistryReplacements& words, bool withTypeLib) {
  HRESULT hr = RunScript(root, words, settings_.appIdScriptId, true);
  // The condition on hr is what stops the walk: with three entries of which the second fails, the
  // third script and the type library are skipped and the second's failure is returned.
  for (size_t i = 0; SUCCEEDED(hr) && i < settings_.objectCount; ++i) {
    hr = RunScript(root, ClassWords(words, i), settings_.objects[i].registryScriptId, true);
  }
  if (SUCCEEDED(hr) && withTypeLib) hr = RegisterModuleTypeLib(perUser_);
  return hr;
}

// Every step runs whatever an earlier one gave: a step that fails (a registration that
// stopped half-way left its part unwritten) must not keep the later steps' keys.
HRESULT ComModule::UnregisterAll(HKEY root, const RegistryReplacements& words,
                                 bool withTypeLib) {
  ComFirstFailure first;
  for (size_t i = 0; i < settings_.objectCount; ++i) {
    first.Keep(RunScript(root, ClassWords(words, i), settings_.objects[i].registryScriptId, false));
  }
  if (withTypeLib) first.Keep(UnregisterModuleTypeLib(perUser_));
  // The AppID script goes last, the reverse of its place in registration. If entry 0 and this step
  // both fail, entry 0's failure is the one returned.
  first.Keep(RunScript(root, words, settings_.appIdScriptId, false));
  return first.Result();
}

RegistryReplacements ComModule::ClassWords(const RegistryReplacements& words,
                                           size_t index) const {
  // Works on a copy, so one class's CLSID cannot reach the next class's script or the AppID
  // script; a CLSID word already in the shared set is replaced for this class alone.
  RegistryReplacements classWords = words;
  classWords["CLSID"] = GuidRegistryText(*settings_.objects[index].clsid);
  return classWords;
}

HRESULT ComModule::RunScript(HKEY root, const RegistryReplacements& words, UINT id,
                             bool install) {
  // Having no script counts as success; otherwise an entry with id 0 would end a registration at
  // that point.
  if (id == 0) return S_OK;
  ComRegistrar registrar(root, words);
  return registrar.RunResource(ComCodeModule(), id, install);
}
