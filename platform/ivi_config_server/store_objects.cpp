/*
 * Wraps parts of one deserialized store in COM objects, from a driver session down to its virtual
 * names, ranges, hardware asset and data components. An object mostly holds a raw pointer into the
 * store data plus a shared pointer that keeps this data in place, and it makes its child objects
 * when a getter asks for them. Collections get a list of names and a function that makes the item
 * of an index, so both must follow the same order. The one thing that changes here is the software
 * module a session holds: a name in a list shared with the store, read and written under the
 * store's item lock.
 */
#include "platform/ivi_config_server/store_objects.h"

#include <string>
#include <vector>

#include "platform/com_support/critical_section.h"
#include "platform/ivi_config_server/collection_object.h"
#include "platform/ivi_config_server/dual_object.h"
#include "platform/ivi_config_server/own_object.h"
#include "platform/ivi_config_server/software_module_object.h"
#include "platform/ivi_config_server/store_errors.h"

namespace {

using namespace config_store;

constexpr char kInitialSettings[] = "Configurable Initial Settings";

// Keeps the order of the items: name i belongs to items[i], which the collections' item functions
// rely on when they are given an index.
template <class Item>
std::vector<std::string> NamesOf(const std::vector<Item>& items) {
  std::vector<std::string> names;
  names.reserve(items.size());
  for (const Item& item : items) names.push_back(item.name);
  return names;
}

// --- Data components ---------------------------------------------------------------------

template <class Interface>
class Component : public DualObject<Interface, IIviDataComponent> {
 public:
  Component(Keeper store, std::string name, std::string type)
      : store_(std::move(store)), name_(std::move(name)), type_(std::move(type)) {}
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* out) override { return ReturnText(name_, out); }
  HRESULT STDMETHODCALLTYPE get_Type(BSTR* out) override { return ReturnText(type_, out); }

 protected:
  // Typed as void because the components need only the lifetime, not the data's type: a session
  // passes its StoreData, and another owner can pass whatever holds its settings.
  Keeper store_;
  std::string name_;
  std::string type_;
};

// Serves a component whose type has no value interface here; a client can read its name and type
// but no value.
class ValueComponent : public Component<IIviDataComponent> {
 public:
  ValueComponent(Keeper store, const DataComponent* c) : Component(std::move(store), c->name, c->type) {}
};

class BooleanComponent : public Component<IIviBoolean> {
 public:
  BooleanComponent(Keeper store, const DataComponent* c)
      : Component(std::move(store), c->name, c->type), c_(c) {}
  HRESULT STDMETHODCALLTYPE get_Value(VARIANT_BOOL* out) override { return ReturnBool(c_->booleanValue, out); }

 private:
  // Points into the vector that store_ keeps alive, so that vector must not be resized or changed
  // while components exist. The same holds for the other value components.
  const DataComponent* c_;
};

class IntegerComponent : public Component<IIviInteger> {
 public:
  IntegerComponent(Keeper store, const DataComponent* c)
      : Component(std::move(store), c->name, c->type), c_(c) {}
  HRESULT STDMETHODCALLTYPE get_Value(LONG* out) override {
    if (out == nullptr) return E_POINTER;
    *out = c_->integerValue;
    return S_OK;
  }

 private:
  const DataComponent* c_;
};

class RealComponent : public Component<IIviReal> {
 public:
  RealComponent(Keeper store, const DataComponent* c)
      : Component(std::move(store), c->name, c->type), c_(c) {}
  HRESULT STDMETHODCALLTYPE get_Value(double* out) override {
    if (out == nullptr) return E_POINTER;
    *out = c_->realValue;
    return S_OK;
  }

 private:
  const DataComponent* c_;
};

class StringComponent : public Component<IIviString> {
 public:
  StringComponent(Keeper store, const DataComponent* c)
      : Component(std::move(store), c->name, c->type), c_(c) {}
  HRESULT STDMETHODCALLTYPE get_Value(BSTR* out) override { return ReturnText(c_->stringValue, out); }

 private:
  const DataComponent* c_;
};

// Picks the class by an exact, case-sensitive match of the type text: "Real" gives a RealComponent
// with a value, while "real" or an unlisted type falls through to ValueComponent. `c` must lie in
// data that `store` keeps alive, as the new object keeps the pointer.
HRESULT MakeComponent(const Keeper& store, const DataComponent* c, IIviDataComponent** out) {
  if (c->type == "Boolean") return MakeObject<BooleanComponent>(out, store, c);
  if (c->type == "Integer") return MakeObject<IntegerComponent>(out, store, c);
  if (c->type == "Real") return MakeObject<RealComponent>(out, store, c);
  if (c->type == "String") return MakeObject<StringComponent>(out, store, c);
  return MakeObject<ValueComponent>(out, store, c);
}

using ComponentCollection = CollectionObject<IIviDataComponentCollection, IIviDataComponent>;

HRESULT MakeComponents(const Keeper& store, const std::vector<DataComponent>* components,
                       IIviDataComponentCollection** out) {
  // The name list allocates, so it is built inside NoThrow too. The item function captures the
  // keeper and the pointer by value because the collection outlives this call.
  return NoThrow([&] {
    return MakeObject<ComponentCollection>(
        out, NamesOf(*components), [store, components](std::size_t i, IIviDataComponent** item) {
          return MakeComponent(store, &(*components)[i], item);
        });
  });
}

// The structure "Configurable Initial Settings" of a session or software module.
class InitialSettings : public Component<IIviStructure> {
 public:
  // The structure is no element of the stored data: its name and type are fixed here, and only its
  // children come from `settings`.
  InitialSettings(Keeper store, const std::vector<DataComponent>* settings)
      : Component(std::move(store), kInitialSettings, "Structure"), settings_(settings) {}
  HRESULT STDMETHODCALLTYPE get_DataComponents(IIviDataComponentCollection** out) override {
    return MakeComponents(store_, settings_, out);
  }

 private:
  const std::vector<DataComponent>* settings_;
};

}  // namespace

// The data components of a session or module: the settings structure when it has settings.
HRESULT MakeOwnerComponents(const Keeper& store, const std::vector<DataComponent>* settings,
                            IIviDataComponentCollection** out) {
  return NoThrow([&] {
    std::vector<std::string> names;
    // The collection has one item or none, whatever the number of settings: three settings give
    // one structure with three components inside, and no settings give an empty collection. That
    // is why the item function below ignores its index.
    if (!settings->empty()) names.push_back(kInitialSettings);
    return MakeObject<ComponentCollection>(
        out, std::move(names), [store, settings](std::size_t, IIviDataComponent** item) {
          return MakeObject<InitialSettings>(item, store, settings);
        });
  });
}

namespace {

// --- Virtual names and hardware assets --------------------

class Range : public DualObject<IIviVirtualRange> {
 public:
  // `range` must point into the data of `store`; the object copies the pointer, not the numbers.
  Range(StoreData store, const VirtualRange* range) : store_(std::move(store)), range_(range) {}
  HRESULT STDMETHODCALLTYPE get_Min(LONG* out) override { return Number(range_->min, out); }
  HRESULT STDMETHODCALLTYPE get_Max(LONG* out) override { return Number(range_->max, out); }
  HRESULT STDMETHODCALLTYPE get_StartingPhysicalIndex(LONG* out) override {
    return Number(range_->startingPhysicalIndex, out);
  }

 private:
  static HRESULT Number(LONG value, LONG* out) {
    if (out == nullptr) return E_POINTER;
    *out = value;
    return S_OK;
  }
  StoreData store_;
  const VirtualRange* range_;
};

class Virtual : public DualObject<IIviVirtualName> {
 public:
  Virtual(StoreData store, const VirtualName* name) : store_(std::move(store)), name_(name) {}
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* out) override { return ReturnText(name_->name, out); }
  HRESULT STDMETHODCALLTYPE get_MapTo(BSTR* out) override { return ReturnText(name_->mapTo, out); }
  HRESULT STDMETHODCALLTYPE get_VirtualRanges(IIviVirtualRangeCollection** out) override {
    using Ranges = CollectionObject<IIviVirtualRangeCollection, IIviVirtualRange>;
    // Local copies let the item function capture the data itself rather than `this`, since a
    // client may release the virtual name and go on using its ranges.
    const StoreData store = store_;
    const std::vector<VirtualRange>* ranges = &name_->ranges;
    return NoThrow([&] {
      // Ranges have no names, so the collection gets one blank text per range just to carry the
      // count: four ranges give indices 0 to 3.
      return MakeObject<Ranges>(out, std::vector<std::string>(ranges->size()),
                                [store, ranges](std::size_t i, IIviVirtualRange** item) {
                                  return MakeObject<Range>(item, store, &(*ranges)[i]);
                                });
    });
  }

 private:
  StoreData store_;
  const VirtualName* name_;
};

class Asset : public DualObject<IIviHardwareAsset> {
 public:
  Asset(StoreData store, const HardwareAsset* asset) : store_(std::move(store)), asset_(asset) {}
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* out) override { return ReturnText(asset_->name, out); }
  HRESULT STDMETHODCALLTYPE get_IOResourceDescriptor(BSTR* out) override {
    return ReturnText(asset_->ioResourceDescriptor, out);
  }

 private:
  StoreData store_;
  const HardwareAsset* asset_;
};

// --- Driver sessions ---------------------------------------------------------------------

class Session : public DualObject<IIviDriverSession> {
 public:
  // `index` must be below the number of sessions and `held` must have an entry for it, as neither
  // access is checked. s_ is read through store_, not through the parameter, which has been moved
  // from by then.
  Session(StoreData store, std::size_t index, SoftwareModuleList modules, SessionModules held)
      : store_(std::move(store)),
        s_(&store_->sessions[index]),
        index_(index),
        modules_(std::move(modules)),
        held_(std::move(held)) {}
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* out) override { return ReturnText(s_->name, out); }
  HRESULT STDMETHODCALLTYPE get_Cache(VARIANT_BOOL* out) override { return ReturnBool(s_->cache, out); }
  HRESULT STDMETHODCALLTYPE get_InterchangeCheck(VARIANT_BOOL* out) override {
    return ReturnBool(s_->interchangeCheck, out);
  }
  HRESULT STDMETHODCALLTYPE get_QueryInstrStatus(VARIANT_BOOL* out) override {
    return ReturnBool(s_->queryInstrStatus, out);
  }
  HRESULT STDMETHODCALLTYPE get_RangeCheck(VARIANT_BOOL* out) override { return ReturnBool(s_->rangeCheck, out); }
  HRESULT STDMETHODCALLTYPE get_RecordCoercions(VARIANT_BOOL* out) override {
    return ReturnBool(s_->recordCoercions, out);
  }
  HRESULT STDMETHODCALLTYPE get_Simulate(VARIANT_BOOL* out) override { return ReturnBool(s_->simulate, out); }
  HRESULT STDMETHODCALLTYPE get_DriverSetup(BSTR* out) override { return ReturnText(s_->driverSetup, out); }

  // None is a null reference, as a session without a hardware asset or module has.
  HRESULT STDMETHODCALLTYPE get_HardwareAsset(IIviHardwareAsset** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // The session stores the asset's name, not the asset. When the lookup finds nothing, the
    // client gets S_OK with the null set above, not an error.
    const HardwareAsset* asset = FindHardwareAsset(*store_, s_->hardwareAsset);
    return asset ? MakeObject<Asset>(out, store_, asset) : S_OK;
  }
  // The module of the name the session holds, as the store holds it now; none when the
  // store has no module of that name (a file may name one that is not there).
  HRESULT STDMETHODCALLTYPE get_SoftwareModule(IIviSoftwareModule** out) override {
    return NoThrow([&] {
      // One lock covers both reading the held name and searching the list, so neither can change
      // in between. It is taken inside the NoThrow function and is therefore released when an
      // exception unwinds.
      CriticalSectionLock hold(StoreItemLock());
      return FindSoftwareModuleObject(modules_, (*held_)[index_], out);
    });
  }
  // Automation clients may assign an object by reference or by value; both forms end in the same
  // check.
  HRESULT STDMETHODCALLTYPE putref_SoftwareModule(IDispatch* module) override { return HoldModule(module); }
  HRESULT STDMETHODCALLTYPE put_SoftwareModule(IDispatch* module) override { return HoldModule(module); }
  HRESULT STDMETHODCALLTYPE get_VirtualNames(IIviVirtualNameCollection** out) override {
    using Names = CollectionObject<IIviVirtualNameCollection, IIviVirtualName>;
    // Copied for the item function, which must not depend on this session staying alive.
    const StoreData store = store_;
    const std::vector<VirtualName>* names = &s_->virtualNames;
    return NoThrow([&] {
      return MakeObject<Names>(out, NamesOf(*names), [store, names](std::size_t i, IIviVirtualName** item) {
        return MakeObject<Virtual>(item, store, &(*names)[i]);
      });
    });
  }
  HRESULT STDMETHODCALLTYPE get_DataComponents(IIviDataComponentCollection** out) override {
    // store_ converts to a Keeper that shares its ownership, so the components keep the whole
    // store data alive, not just the settings.
    return MakeOwnerComponents(store_, &s_->settings, out);
  }

 private:
  // Null holds none; any other object must be one of the store's modules.
  HRESULT HoldModule(IDispatch* module) {
    return NoThrow([&] {
      // `own` is empty both for a null argument and for an object of another implementation. The
      // test on `module` tells them apart: null goes on to clear the name, a foreign object is
      // refused with E_INVALIDARG.
      const ComPtr<SoftwareModuleObject> own = OwnObject<SoftwareModuleObject>(module);
      if (module != nullptr && !own) {
        return StoreError(E_INVALIDARG, L"A session's software module is one of the store's SoftwareModules.");
      }
      CriticalSectionLock hold(StoreItemLock());
      if (!own) {
        (*held_)[index_].clear();
        return S_OK;
      }
      // Compares identity, not names. With modules "A" and "B" in the store, passing the store's
      // own "B" object records "B", but a separate object that is also named "B" matches no item
      // and ends in kDoesNotExist, with the held name unchanged. Only the name at this moment is
      // kept, and get_SoftwareModule looks it up anew.
      for (const ComPtr<SoftwareModuleObject>& item : *modules_) {
        if (item.Get() != own.Get()) continue;
        (*held_)[index_] = own->Name();
        return S_OK;
      }
      return StoreError(kDoesNotExist, L"Software module '" + Utf8ToWide(own->Name()) +
                                           L"' is not in the store's SoftwareModules: add it there first.");
    });
  }

  // Must stay declared before s_: members are initialized in declaration order, and s_ is computed
  // from store_.
  StoreData store_;
  const DriverSession* s_;
  std::size_t index_;
  // Shared with the store rather than copied, so a module added or removed later is seen by the
  // next lookup.
  SoftwareModuleList modules_;
  SessionModules held_;
};

}  // namespace

// `held` is the list shared by the store's sessions, so two objects made for the same index see
// each other's change of software module.
HRESULT MakeDriverSession(const StoreData& store, std::size_t index, const SoftwareModuleList& modules,
                          const SessionModules& held, IIviDriverSession** out) {
  return NoThrow([&] { return MakeObject<Session>(out, store, index, modules, held); });
}

