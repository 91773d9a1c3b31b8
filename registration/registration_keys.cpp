/*
 * Takes the driver's COM registration out of the registry from identifiers known at build time and
 * the installed path, with no call into the DLL. Remove goes through the classes, the AppID and
 * the type library in that order, and the steps append to one shared Result, so a failed deletion
 * is recorded and the remaining steps still run. Class and type library entries are compared with
 * dll_ before they are deleted. A key that is already absent counts as nothing to do, which lets a
 * partly removed registration be finished by another run.
 */
#include "registration/registration_keys.h"

#include <oleauto.h>

#include <cwchar>

#include "com/module/app_id.h"
#include "platform/com_support/com_registrar.h"
#include "platform/com_support/com_registry_key.h"
#include "platform/com_support/com_same_file.h"
#include "platform/com_support/com_strings.h"
#include "platform/com_support/com_type_lib_neutral_locale_key.h"
#include "qorb_rtd_simulator.h"
#include "registration/com_call_error.h"
#include "registration/driver_registry_scripts.h"

namespace registration {

namespace {

// The driver's classes with the script that registers each (and its ProgIDs).
struct DriverClass {
  const CLSID* id;
  const char* script;
};

// RemoveAppId goes through this table as well: a class that uses the AppID but is not listed here
// would not keep it from being removed.
const DriverClass kClasses[] = {
    {&CLSID_QORBRTDSimulator, kScript_driver_class},
    {&CLSID_QORBRTDSimulatorChannel, kScript_channel_class},
};

// The subkeys of a type library's locale key that hold the library's path, one for each bitness.
constexpr const wchar_t* kPlatforms[] = {L"win64", L"win32"};

std::wstring GuidText(const GUID& guid) {
  // A GUID in braces takes 38 characters, 39 with the terminator, so 40 is always room enough.
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

// The default text of a key of the classes root; false when the key is not there.
bool DefaultText(const std::wstring& path, std::wstring* text) {
  ComRegistryKey key;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS) return false;
  wchar_t buffer[1024] = {};
  // RegQueryValueExW does not promise a terminator. One character of the zeroed buffer is held
  // back, so text stored without one still ends inside the buffer.
  DWORD bytes = sizeof buffer - sizeof(wchar_t);
  DWORD type = 0;
  const LONG status = RegQueryValueExW(key.Get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
  // The key exists even when its default value is missing, of another type or too long for the
  // buffer: the text is then empty and the result still true.
  text->assign(status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) ? buffer : L"");
  return true;
}

bool KeyExists(const std::wstring& path) {
  ComRegistryKey key;
  return RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.Out()) == ERROR_SUCCESS;
}

std::vector<std::wstring> SubkeysOf(const std::wstring& path) {
  std::vector<std::wstring> names;
  ComRegistryKey key;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS) return names;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    // Reset for each call, because RegEnumKeyExW replaces the buffer's size with the length of the
    // name, terminator excluded. Key names have at most 255 characters, so 256 holds any of them.
    DWORD length = 256;
    if (RegEnumKeyExW(key.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

// The replacements for the driver's registry scripts; the class scripts and the AppID script are
// run with the same set.
RegistryReplacements Words(const std::wstring& dll) {
  RegistryReplacements words;
  words["MODULE"] = Utf8(dll);
  words["APPID"] = GuidRegistryText(kQorbAppId);
  return words;
}

// Records a failure in place of throwing, so that the caller can go on to the next key.
void Keep(HRESULT hr, const std::string& what, RegistrationKeys::Result* result) {
  if (FAILED(hr)) result->problems.push_back({what, hr});
}

}  // namespace

// The classes must go before the AppID, since RemoveAppId looks at which class keys are still
// there.
RegistrationKeys::Result RegistrationKeys::Remove() const {
  Result result;
  RemoveClasses(&result);
  RemoveAppId(&result);
  RemoveTypeLib(&result);
  return result;
}

void RegistrationKeys::RemoveClasses(Result* result) const {
  for (const DriverClass& driverClass : kClasses) {
    const std::wstring key = L"CLSID\\" + GuidText(*driverClass.id);
    std::wstring server;
    if (!KeyExists(key)) continue;
    // The result is not needed: without an InprocServer32 key the server stays empty, and the line
    // for a kept class then says "not named".
    DefaultText(key + L"\\InprocServer32", &server);
    const std::string name = "the class " + Utf8(GuidText(*driverClass.id));
    if (!NamesSameFile(server, dll_)) {
      result->kept.push_back(name + " and its ProgIDs: its server is " +
                             (server.empty() ? std::string("not named") : Utf8(server)));
      continue;
    }
    ComRegistrar registrar(HKEY_CLASSES_ROOT, Words(dll_));
    // False runs the script as a removal.
    const HRESULT hr = registrar.Run(driverClass.script, false);
    Keep(hr, "removing " + name + " and its ProgIDs" +
                 (registrar.ErrorMessage().empty() ? std::string() : ": " + registrar.ErrorMessage()),
         result);
    if (SUCCEEDED(hr)) result->removed.push_back(name + " and its ProgIDs");
  }
}

// The AppID is shared by the driver's classes: it goes when none of them is left.
void RegistrationKeys::RemoveAppId(Result* result) const {
  // This looks at the registry as it is now, so a class kept for naming another file and one whose
  // removal failed both hold the AppID.
  for (const DriverClass& driverClass : kClasses) {
    if (KeyExists(L"CLSID\\" + GuidText(*driverClass.id))) {
      result->kept.push_back("the AppID " + Utf8(GuidText(kQorbAppId)) + ": a class of the driver still uses it");
      return;
    }
  }
  if (!KeyExists(L"AppID\\" + GuidText(kQorbAppId))) return;
  ComRegistrar registrar(HKEY_CLASSES_ROOT, Words(dll_));
  const HRESULT hr = registrar.Run(kScript_app_id, false);
  Keep(hr, "removing the AppID " + Utf8(GuidText(kQorbAppId)), result);
  if (SUCCEEDED(hr)) result->removed.push_back("the AppID " + Utf8(GuidText(kQorbAppId)));
}

// The interfaces of one version of the library, found by the library their keys name, in
// both registry views: the system registers them for 32-bit clients too.
void RegistrationKeys::RemoveInterfaces(const std::wstring& version, Result* result) const {
  const std::wstring libraryText = GuidText(LIBID_QORBRTDSimulatorLib);
  for (const REGSAM view : {static_cast<REGSAM>(KEY_WOW64_64KEY), static_cast<REGSAM>(KEY_WOW64_32KEY)}) {
    ComRegistryKey interfaces;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Interface", 0, KEY_READ | DELETE | KEY_SET_VALUE | view,
                      interfaces.Out()) != ERROR_SUCCESS) {
      continue;
    }
    // The names are gathered before anything is deleted: enumeration goes by index, and deleting
    // key 5 during the loop would move key 6 into its place and skip it.
    std::vector<std::wstring> ids;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
      DWORD length = 256;
      if (RegEnumKeyExW(interfaces.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      ids.emplace_back(name, length);
    }
    for (const std::wstring& id : ids) {
      const std::wstring typeLib = id + L"\\TypeLib";
      wchar_t text[64] = {};
      DWORD bytes = sizeof text - sizeof(wchar_t);
      // An interface without a TypeLib key, or with one that names another library, belongs to
      // someone else and is passed over.
      if (RegGetValueW(interfaces.Get(), typeLib.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text, &bytes) !=
              ERROR_SUCCESS ||
          !SameTextIgnoringCase(text, libraryText)) {
        continue;
      }
      wchar_t named[32] = {};
      bytes = sizeof named - sizeof(wchar_t);
      // Only a version that can be read and differs spares the interface; one whose key gives no
      // version is removed with this version.
      if (RegGetValueW(interfaces.Get(), typeLib.c_str(), L"Version", RRF_RT_REG_SZ, nullptr, named, &bytes) ==
              ERROR_SUCCESS &&
          !SameTextIgnoringCase(named, version)) {
        continue;
      }
      Keep(RegistryRemovalResult(RegDeleteTreeW(interfaces.Get(), id.c_str())), "removing Interface\\" + Utf8(id),
           result);
    }
  }
}

void RegistrationKeys::RemoveTypeLib(Result* result) const {
  const std::wstring library = L"TypeLib\\" + GuidText(LIBID_QORBRTDSimulatorLib);
  // SubkeysOf returns a finished list, so removing a version does not disturb the loop.
  for (const std::wstring& version : SubkeysOf(library)) RemoveTypeLibVersion(version, result);
}

// The entries of one version of the library that name the file; then, when the version
// names no file any more, the keys of its interfaces and the version itself.
void RegistrationKeys::RemoveTypeLibVersion(const std::wstring& version, Result* result) const {
  const std::wstring libraryText = GuidText(LIBID_QORBRTDSimulatorLib);
  const std::wstring versionKey = L"TypeLib\\" + libraryText + L"\\" + version;
  wchar_t* end = nullptr;
  // Version keys are written as hexadecimal major.minor: "1.a" gives major 1 and minor 10. A
  // subkey that does not start with a number and a dot is not a version and is left alone.
  const unsigned long major = std::wcstoul(version.c_str(), &end, 16);
  if (end == version.c_str() || *end != L'.') return;
  const unsigned long minor = std::wcstoul(end + 1, nullptr, 16);
  const std::string name = "the type library " + Utf8(libraryText) + " " + Utf8(version);
  bool namesAnother = false;
  for (const std::wstring& locale : SubkeysOf(versionKey)) {
    // These two stand beside the locale keys under a version but hold its flags and help
    // directory, not library paths.
    if (SameTextIgnoringCase(locale, L"FLAGS") || SameTextIgnoringCase(locale, L"HELPDIR")) continue;
    const std::wstring localeKey = versionKey + L"\\" + locale;
    for (const wchar_t* platform : kPlatforms) {
      const std::wstring entry = localeKey + L"\\" + platform;
      std::wstring file;
      // A platform that is not registered neither counts as another file nor holds the version
      // back.
      if (!DefaultText(entry, &file)) continue;
      if (!NamesSameFile(file, dll_)) {
        namesAnother = true;
        result->kept.push_back(name + " (locale " + Utf8(locale) + "): it names " + Utf8(file));
        continue;
      }
      const HRESULT hr = RegistryRemovalResult(RegDeleteTreeW(HKEY_CLASSES_ROOT, entry.c_str()));
      Keep(hr, "removing " + name + " (locale " + Utf8(locale) + ")", result);
      // An entry that could not be deleted still stands in the registry, so the version and its
      // interfaces must stay with it.
      namesAnother = namesAnother || FAILED(hr);
    }
    // Tried after both platforms, because their entries share this locale key.
    Keep(HRESULT_FROM_WIN32(DeleteRegistryKeyIfEmpty(HKEY_CLASSES_ROOT, localeKey)), "removing " + Utf8(localeKey),
         result);
  }
  // The interfaces are shared by all locales and platforms of the version, so a single remaining
  // entry keeps them all.
  if (namesAnother) return;
  RemoveInterfaces(version, result);
  TLIBATTR attributes = {};
  attributes.guid = LIBID_QORBRTDSimulatorLib;
  attributes.syskind = SYS_WIN64;
  attributes.wMajorVerNum = static_cast<WORD>(major);
  attributes.wMinorVerNum = static_cast<WORD>(minor);
  const TypeLibNeutralLocaleKey versionKeys(HKEY_CLASSES_ROOT, attributes);
  Keep(versionKeys.RemoveUnusedVersion(), "removing " + name, result);
  result->removed.push_back(name + " and its interfaces");
}

}  // namespace registration
