/*
 * Checks the machine before the install and reports the first thing that stands in the way.
 * read_setup_facts gathers the installer's properties once, and prerequisite_problem passes them
 * through the kChecks table until a check returns a text. An empty text means that a check passed,
 * and from prerequisite_problem that all of them did.
 */
#include "prerequisites.h"

#include "install_property.h"
#include "installed_driver.h"
#include "store_probe.h"

namespace qorb_setup {

namespace {

const wchar_t kStoreClassKey[] = L"CLSID\\{EBC90D48-10D2-4E40-AE35-C993E127B815}\\InprocServer32";

// Said whenever the IVI Shared Components are missing, before the detail.
const wchar_t kSharedComponentsMissing[] =
    L"QORBRTDSimulator cannot be installed: the IVI Shared Components must be installed first "
    L"(from the IVI Foundation). On a development machine without them, lay down this "
    L"project's stand-ins with tools/ivi-machine.sh (under Wine), then install again.";

// The IVI root's folders that the Shared Components make and the package installs into.
const wchar_t* const kRootFolders[] = {L"Bin", L"Include", L"Lib_x64\\msc", L"Drivers"};

// A plain file of that name does not count: the path must exist and carry the directory attribute.
bool is_folder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring with_separator(std::wstring path) {
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  return path;
}

std::wstring shared_components_missing(const std::wstring& detail) {
  return std::wstring(kSharedComponentsMissing) + L" (" + detail + L")";
}

// The property's text is not parsed: anything in it counts as a newer product found.
std::wstring check_not_downgrade(const SetupFacts& facts) {
  if (facts.newer_products.empty()) return {};
  return L"QORBRTDSimulator cannot be installed: a newer version of the driver is already "
         L"installed, and this package (version " + facts.product_version +
         L") does not replace it. Uninstall the newer version first to go back to this one.";
}

// Goes from the property to the root folder and then to its subfolders, so the detail names the
// outermost thing that is missing.
std::wstring check_ivi_root(const SetupFacts& facts) {
  if (facts.ivi_root.empty())
    return shared_components_missing(L"HKLM\\SOFTWARE\\IVI has no value IviStandardRootDir");
  if (!is_folder(facts.ivi_root))
    return shared_components_missing(L"IviStandardRootDir names no folder: " + facts.ivi_root);
  std::wstring root = with_separator(facts.ivi_root);
  for (const wchar_t* folder : kRootFolders) {
    if (!is_folder(root + folder)) return shared_components_missing(L"no folder " + root + folder);
  }
  return {};
}

std::wstring check_store_class(const SetupFacts&) {
  HKEY key = nullptr;
  // KEY_WOW64_64KEY asks for the 64-bit registry view whatever the bitness of the calling process.
  // Only the key's presence is tested; its value, the server's path, is not read.
  LONG rc = RegOpenKeyExW(HKEY_CLASSES_ROOT, kStoreClassKey, 0, KEY_READ | KEY_WOW64_64KEY, &key);
  if (rc != ERROR_SUCCESS)
    return shared_components_missing(L"the IVI Configuration Server's class is not registered");
  RegCloseKey(key);
  return {};
}

// For the root C:\IVI this looks at C:\IVI\Bin\QORBRTDSimulator.dll. It relies on check_ivi_root
// having run, because an empty root would leave a path relative to the current folder.
std::wstring check_installed_driver(const SetupFacts& facts) {
  return installed_driver_problem(with_separator(facts.ivi_root) + L"Bin\\QORBRTDSimulator.dll",
                                  facts.manufacturer, facts.product_version);
}

// The probe's text gets its opening here, whereas installed_driver_problem returns a complete
// message.
std::wstring check_master_store(const SetupFacts&) {
  std::wstring problem = master_store_problem();
  if (problem.empty()) return {};
  return L"QORBRTDSimulator cannot be installed: " + problem;
}

// In this order: each check may count on those above it.
std::wstring (*const kChecks[])(const SetupFacts&) = {
    check_not_downgrade, check_ivi_root, check_store_class, check_installed_driver,
    check_master_store,
};

}  // namespace

SetupFacts read_setup_facts(MSIHANDLE install) {
  SetupFacts facts;
  // A property that is unset or unreadable arrives as an empty text. For ivi_root that is reported
  // as missing components; for newer_products it means that none was found.
  facts.ivi_root = install_property(install, L"IVIROOTSEARCH");
  facts.newer_products = install_property(install, L"NEWERVERSIONFOUND");
  facts.product_version = install_property(install, L"ProductVersion");
  facts.manufacturer = install_property(install, L"Manufacturer");
  return facts;
}

// Stopping at the first problem keeps later checks from running on facts an earlier one has
// rejected.
std::wstring prerequisite_problem(const SetupFacts& facts) {
  for (auto check : kChecks) {
    std::wstring problem = check(facts);
    if (!problem.empty()) return problem;
  }
  return {};
}

}  // namespace qorb_setup
