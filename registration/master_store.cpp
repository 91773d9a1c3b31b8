/*
 * Opens the IVI master configuration store through its COM server and writes it back. The
 * constructor creates the store object, asks it for the master location and deserializes that
 * file, so an object that exists has a loaded store. Each step has its own exit code, which tells
 * a missing server from an unreadable store. COM must be initialized on the thread beforehand.
 */
#include "registration/master_store.h"

#include "registration/registration_step.h"
#include "registration/server_classes.h"

namespace registration {

bool MasterStore::ServerRegistered() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\{EBC90D48-10D2-4E40-AE35-C993E127B815}", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

MasterStore::MasterStore() {
  RunStep(ExitCode::kNoServer, "creating the Configuration Server's store object", [this] {
    ComPtr<IDispatch> object;
    const HRESULT hr = CoCreateInstance(kStoreClass, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                        IID_IDispatch, object.OutVoid());
    // Singled out to name the missing component in place of the system's general text.
    if (hr == REGDB_E_CLASSNOTREG) {
      throw ComCallError{hr, "no IVI Configuration Server is registered (the IVI Shared Components are missing)"};
    }
    ThrowIfFailed(hr);
    store_ = DispatchObject(std::move(object));
  });
  location_ = RunStep(ExitCode::kStoreNotReadable, "reading the master store's location (MasterLocation)",
                      [this] { return TextOf(store_.Property(L"MasterLocation")); });
  // The property can be read and still be empty; without this check Deserialize would be called
  // with an empty path.
  if (location_.empty()) {
    throw RegistrationFailure(ExitCode::kStoreNotReadable, "reading the master store's location (MasterLocation)",
                              static_cast<HRESULT>(0x80041206), "the Configuration Server names no master store");
  }
  RunStep(ExitCode::kStoreNotReadable, "reading the master store " + Utf8(location_) + " (Deserialize)",
          [this] { store_.Call(L"Deserialize", Arguments(DispatchArgument::Text(location_))); });
}

DispatchObject MasterStore::Collection(const wchar_t* name) const {
  return RunStep(ExitCode::kServerFailed, "reading the store's " + Utf8(name),
                 [this, name] { return store_.ObjectProperty(name); });
}

// Writes to the same location the constructor read from.
void MasterStore::Save() const {
  RunStep(ExitCode::kStoreNotWritable, "writing the master store " + Utf8(location_) + " (Serialize)",
          [this] { store_.Call(L"Serialize", Arguments(DispatchArgument::Text(location_))); });
}

}  // namespace registration
