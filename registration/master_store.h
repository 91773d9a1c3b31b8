// The master Configuration Store as an installer changes it: one store object of the
// registered Configuration Server, read from the master location, changed in memory and
// written back whole by Save. Nothing reaches the file before Save.
#pragma once

#include <string>

#include "registration/dispatch_object.h"

namespace registration {

class MasterStore {
 public:
  // Whether a Configuration Server's store class is registered at all.
  static bool ServerRegistered();

  // Creates the store object (exit code 2 when that fails) and reads the master store
  // (3 when its location cannot be had or it cannot be read). Throws RegistrationFailure.
  MasterStore();

  const std::wstring& Location() const { return location_; }
  const DispatchObject& Object() const { return store_; }
  DispatchObject Collection(const wchar_t* name) const;

  // Writes the store back to the master location (4 when that fails).
  void Save() const;

 private:
  DispatchObject store_;
  std::wstring location_;
};

}  // namespace registration
