// The class object of a creatable COM class: creates objects through the class's
// creation function and holds module locks for clients (LockServer). The factory itself
// is no live object of the module: a module keeps its factories for its whole life and
// may still be unloaded.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>

// What a class factory calls: CComCoClass<T, ...>::CreateInstance has this form.
using ComCreatorFunction = HRESULT (*)(IUnknown* outer, REFIID iid, void** out);

class ComClassFactory final : public IClassFactory {
 public:
  // A new factory for creator into *out, with the only reference.
  static HRESULT Create(ComCreatorFunction creator, IClassFactory** out) noexcept;

  STDMETHOD(QueryInterface)(REFIID iid, void** object) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  // E_POINTER for a null out pointer; otherwise the creator's answer (which refuses
  // aggregation as the class requires); no exception leaves.
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID iid, void** object) override;
  // TRUE adds a module lock, FALSE removes one.
  STDMETHOD(LockServer)(BOOL lock) override;

 private:
  explicit ComClassFactory(ComCreatorFunction creator) : creator_(creator) {}
  ~ComClassFactory() = default;

  std::atomic<LONG> refs_{1};
  ComCreatorFunction creator_;
};
