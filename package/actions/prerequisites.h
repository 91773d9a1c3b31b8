// What must hold before the package changes anything, each check a row of a table: the
// first that fails names the problem, which the installer shows and logs.
#pragma once
#include <windows.h>
#include <msi.h>
#include <string>

namespace qorb_setup {

// The properties the checks read, taken from the installer once.
struct SetupFacts {
  std::wstring ivi_root;          // IviStandardRootDir as the registry search found it
  std::wstring newer_products;    // product codes of newer versions of this package
  std::wstring product_version;   // this package's version, "a.b.c.d"
  std::wstring manufacturer;      // this package's publisher, the driver's CompanyName
};

SetupFacts read_setup_facts(MSIHANDLE install);

// Empty when every check passes; otherwise the text to show.
std::wstring prerequisite_problem(const SetupFacts& facts);

}  // namespace qorb_setup
