// The driver's COM registration taken away without the driver DLL's help, for a DLL that
// cannot be loaded (deleted, damaged, or missing a DLL it imports): the driver's own
// registry scripts are run backwards, with the driver's known class, AppID and type
// library identifiers, and only where the keys name the installed file. A class key that
// names another file (another copy of the driver) stays with its ProgIDs, the AppID stays
// while such a class does, and a type library entry naming another file stays with its
// version and interfaces.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace registration {

class RegistrationKeys {
 public:
  struct Problem {
    std::string what;
    HRESULT hr;
  };
  struct Result {
    std::vector<std::string> removed;  // what was taken away
    std::vector<std::string> kept;     // what names another file, with that file
    std::vector<Problem> problems;     // removals that failed
  };

  // `dll`: the installed driver DLL's full path (it need not exist).
  explicit RegistrationKeys(std::wstring dll) : dll_(std::move(dll)) {}

  Result Remove() const;

 private:
  void RemoveClasses(Result* result) const;
  void RemoveAppId(Result* result) const;
  void RemoveTypeLib(Result* result) const;
  void RemoveTypeLibVersion(const std::wstring& version, Result* result) const;
  void RemoveInterfaces(const std::wstring& version, Result* result) const;

  std::wstring dll_;
};

}  // namespace registration
