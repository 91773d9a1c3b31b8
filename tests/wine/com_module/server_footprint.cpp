/*
 * Names the registry keys that belong to the driver's registration, builds the lines expected in
 * them, reads the lines found there, and saves, clears and restores the keys around a test. The
 * key lists feed both the line readers and RegistryGuard, so a key missing from them is neither
 * compared nor restored. ExpectedScriptLines and ScriptLines give sets in the same format, which
 * LineDifference can compare. RegistryGuard keeps the raw handles of ClassesRoots, so the roots
 * must outlive the guard.
 */
#include "tests/wine/com_module/server_footprint.h"

#include <objbase.h>

#include <algorithm>
#include <cwctype>

#include "com/driver_guids.h"
#include "qorb_rtd_simulator.h"

namespace qorb::test {

namespace {

// Two steps, so that a macro argument is expanded before it is quoted. QORB_TEXT_OF alone would
// give the macro's name as text.
#define QORB_TEXT_OF(x) #x
#define QORB_TEXT(x) QORB_TEXT_OF(x)

const wchar_t* const kProgIds[] = {
    L"QORBRTDSimulator.QORBRTDSimulator.1", L"QORBRTDSimulator.QORBRTDSimulator",
    L"QORBRTDSimulator.Channel.1", L"QORBRTDSimulator.Channel"};

// An interface left out here is not saved or cleared by RegistryGuard, and Surroundings reports
// its key as foreign.
const IID* const kOwnInterfaces[] = {
    &IID_IQORBRTDSimulator,         &IID_IQORBRTDSimulatorChannels,
    &IID_IQORBRTDSimulatorChannel,  &IID_IQORBRTDSimulatorChannelPreset,
    &IID_IQORBRTDSimulatorChannelRamp, &IID_IQORBRTDSimulatorPlatform,
    &IID_IQORBRTDSimulatorTrigger,  &IID_IQORBRTDSimulatorCalibration,
    &IID_IQORBRTDSimulatorCalibrationCard};

// Registry key names ignore case but string comparison does not, so names are lowered before they
// are compared.
std::wstring Lower(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(towlower(c)); });
  return text;
}

bool KeyExists(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A missing key adds no lines, since Read then returns an empty tree.
std::set<std::string> LinesBelow(HKEY classes, const std::vector<std::wstring>& keys) {
  std::set<std::string> lines;
  for (const auto& key : keys) {
    const auto more = RegistryTree::Read(classes, key).Lines();
    lines.insert(more.begin(), more.end());
  }
  return lines;
}

// One row of the scripts' content: a key, and a value of it unless `name` is null.
struct Row {
  std::wstring key;
  const wchar_t* name;  // L"" for the default value
  std::wstring value;
};

// The 32-bit view of a classes root, opened but never made; null when it is missing.
HKEY View32(HKEY classes) {
  HKEY view = nullptr;
  // Only opened, so that looking for the view leaves no new key behind.
  if (classes == nullptr ||
      RegOpenKeyExW(classes, L"Wow6432Node", 0, KEY_ALL_ACCESS, &view) != ERROR_SUCCESS)
    return nullptr;
  return view;
}

}  // namespace

std::wstring RegistryForm(const GUID& guid) {
  // A GUID in braces takes 38 characters, 39 with the terminator.
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return Lower(text);
}

// StringFromGUID2 writes upper-case hex digits, so this is the same text as RegistryForm before
// lowering.
std::wstring UpperForm(const GUID& guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

std::wstring AppIdText() {
  const std::string digits = QORB_TEXT(QORB_UUID_APPID);
  return L"{" + Lower(std::wstring(digits.begin(), digits.end())) + L"}";
}

// Top keys only; reading or deleting one takes its subkeys along. RegistryTree keeps the path as
// it is asked for, so lines start with the lower-case GUID given here, whatever case the registry
// holds. ExpectedScriptLines relies on that to match.
std::vector<std::wstring> ScriptKeys() {
  std::vector<std::wstring> keys = {L"AppID\\" + AppIdText(), L"AppID\\QORBRTDSimulator.dll",
                                    L"CLSID\\" + RegistryForm(CLSID_QORBRTDSimulator),
                                    L"CLSID\\" + RegistryForm(CLSID_QORBRTDSimulatorChannel)};
  keys.insert(keys.end(), std::begin(kProgIds), std::end(kProgIds));
  return keys;
}

std::vector<std::wstring> TypeLibraryKeys() {
  std::vector<std::wstring> keys = {L"TypeLib\\" + RegistryForm(LIBID_QORBRTDSimulatorLib)};
  for (const IID* iid : kOwnInterfaces) keys.push_back(L"Interface\\" + RegistryForm(*iid));
  return keys;
}

// Other software keeps keys below these too, so RegistryGuard removes one only when it was missing
// at the start.
std::vector<std::wstring> ParentKeys() { return {L"AppID", L"CLSID", L"TypeLib", L"Interface"}; }

// Kept out of TypeLibraryKeys so that TypeLibraryLines does not report them, though Surroundings
// and RegistryGuard still count them as owned.
std::vector<std::wstring> IviTypeLibraryKeys() {
  std::vector<std::wstring> keys = {L"TypeLib\\" + RegistryForm(LIBID_IviDriverTypeLib)};
  for (const IID* iid : {&IID_IIviDriver, &IID_IIviComponentIdentity, &IID_IIviDriverIdentity,
                         &IID_IIviDriverOperation, &IID_IIviDriverUtility})
    keys.push_back(L"Interface\\" + RegistryForm(*iid));
  return keys;
}

// Lists each value as a row, then turns a row into a key line and a value line; the set drops
// repeated key lines. Two AppID rows and twelve for each of two classes make 26 value lines over
// 22 distinct keys, 48 lines in all. Values carry no type prefix, so one stored as REG_EXPAND_SZ
// would show up as a difference.
std::set<std::string> ExpectedScriptLines(const std::wstring& module_path) {
  const std::wstring app = AppIdText();
  const std::wstring lib = RegistryForm(LIBID_QORBRTDSimulatorLib);
  std::vector<Row> rows = {
      {L"AppID\\" + app, L"", L"QORBRTDSimulatorLib"},
      {L"AppID\\QORBRTDSimulator.dll", L"AppID", app},
  };
  struct Class {
    std::wstring prog, title, clsid;
  };
  const Class classes[] = {
      {L"QORBRTDSimulator.QORBRTDSimulator", L"QORBRTDSimulator Class",
       RegistryForm(CLSID_QORBRTDSimulator)},
      {L"QORBRTDSimulator.Channel", L"QORBRTDSimulatorChannel Class",
       RegistryForm(CLSID_QORBRTDSimulatorChannel)},
  };
  for (const Class& c : classes) {
    const std::wstring key = L"CLSID\\" + c.clsid;
    const std::vector<Row> more = {
        {c.prog + L".1", L"", c.title},
        {c.prog + L".1\\CLSID", L"", c.clsid},
        {c.prog, L"", c.title},
        {c.prog + L"\\CLSID", L"", c.clsid},
        {c.prog + L"\\CurVer", L"", c.prog + L".1"},
        {key, L"", c.title},
        {key + L"\\ProgID", L"", c.prog + L".1"},
        {key + L"\\VersionIndependentProgID", L"", c.prog},
        {key + L"\\InprocServer32", L"", module_path},
        {key + L"\\InprocServer32", L"ThreadingModel", L"Both"},
        {key, L"AppID", app},
        {key + L"\\TypeLib", L"", lib},
    };
    rows.insert(rows.end(), more.begin(), more.end());
  }
  std::set<std::string> lines;
  for (const Row& row : rows) {
    lines.insert(Utf8(row.key));
    // Must match the format of RegistryTree::Lines character for character, including "(default)"
    // for the empty name.
    lines.insert(Utf8(row.key) + " | " + (*row.name ? Utf8(row.name) : "(default)") + " = " +
                 Utf8(row.value));
  }
  return lines;
}

std::set<std::string> ScriptLines(HKEY classes) { return LinesBelow(classes, ScriptKeys()); }

std::set<std::string> TypeLibraryLines(HKEY classes) {
  return LinesBelow(classes, TypeLibraryKeys());
}

// Lists the names directly below the root and below each parent key, less the owned ones. A parent
// key is itself listed, so creating one shows up. Values and deeper keys are not read, so a change
// inside a foreign key goes unseen.
std::set<std::string> Surroundings(HKEY classes) {
  std::set<std::wstring> owned;
  for (const auto& k : ScriptKeys()) owned.insert(Lower(k));
  for (const auto& k : TypeLibraryKeys()) owned.insert(Lower(k));
  for (const auto& k : IviTypeLibraryKeys()) owned.insert(Lower(k));
  std::set<std::string> lines;
  // An empty path opens the root itself, where the ProgIDs sit.
  for (const auto& name : ChildNames(classes, L""))
    if (!owned.count(Lower(name))) lines.insert(Utf8(Lower(name)));
  for (const auto& parent : ParentKeys()) {
    for (const auto& name : ChildNames(classes, parent)) {
      const std::wstring path = Lower(parent + L"\\" + name);
      if (!owned.count(path)) lines.insert(Utf8(path));
    }
  }
  return lines;
}

// Empty when the sets are equal, so the result serves as both check and message.
std::string LineDifference(const std::set<std::string>& actual,
                           const std::set<std::string>& expected) {
  std::string text;
  for (const auto& line : expected)
    if (!actual.count(line)) text += "\n  missing:    " + line;
  for (const auto& line : actual)
    if (!expected.count(line)) text += "\n  unexpected: " + line;
  return text;
}

ClassesRoots::ClassesRoots() {
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, &machine_, nullptr);
  RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, &user_, nullptr);
  // Opened below the two handles above, so these lines must come after them.
  machine32_ = View32(machine_);
  user32_ = View32(user_);
}

ClassesRoots::~ClassesRoots() {
  for (HKEY root : All()) RegCloseKey(root);
}

// Leaves out null handles, which lets the destructor and RegistryGuard use each root without a
// check.
std::vector<HKEY> ClassesRoots::All() const {
  std::vector<HKEY> roots;
  for (HKEY root : {machine_, user_, machine32_, user32_})
    if (root != nullptr) roots.push_back(root);
  return roots;
}

// Copies the owned keys under each root before clearing them. A key that is missing gives an empty
// tree, and restoring that only deletes.
RegistryGuard::RegistryGuard(const ClassesRoots& roots) {
  std::vector<std::wstring> owned = ScriptKeys();
  for (const auto& k : TypeLibraryKeys()) owned.push_back(k);
  for (const auto& k : IviTypeLibraryKeys()) owned.push_back(k);
  for (HKEY root : roots.All()) {
    for (const auto& path : owned) owned_.push_back({root, path, RegistryTree::Read(root, path)});
    // Only parents missing now are noted, with an empty tree as filler; the destructor uses just
    // their root and path.
    for (const auto& path : ParentKeys())
      if (!KeyExists(root, path)) parents_.push_back({root, path, RegistryTree()});
  }
  Clear();
}

// Puts the copies back first, then deletes the noted parents with everything below them. Those had
// no owned keys at the start, so no restored copy is lost.
RegistryGuard::~RegistryGuard() {
  for (const auto& saved : owned_) saved.tree.Restore(saved.root, saved.path);
  // A parent that registration created is removed again.
  for (const auto& saved : parents_) RegDeleteTreeW(saved.root, saved.path.c_str());
}

// Leaves the copies untouched, so a test can call it repeatedly to start again from unregistered
// keys.
void RegistryGuard::Clear() const {
  for (const auto& saved : owned_) RegDeleteTreeW(saved.root, saved.path.c_str());
}

}  // namespace qorb::test
