#include "standin_fixture.h"

#include <vector>

#include "tests/paths/loaded_dll.h"
#include "tests/paths/windows_path.h"

namespace {

std::wstring StandInPath() { return qorb::test::WindowsPath(QORB_STANDIN_DLL); }

// The same class identifier as in kStoreClassKey, once as a value for COM and once as registry
// text; the two must change together.
constexpr CLSID kStoreClass = {0xEBC90D48, 0x10D2, 0x4E40, {0xAE, 0x35, 0xC9, 0x93, 0xE1, 0x27, 0xB8, 0x15}};
constexpr wchar_t kStoreClassKey[] = L"CLSID\\{EBC90D48-10D2-4E40-AE35-C993E127B815}";
constexpr wchar_t kProcessDefaultVariable[] = L"IVICONFIG_STANDIN_PROCESS_DEFAULT";
constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\IviConfigServerStandIn";
constexpr wchar_t kMasterValue[] = L"MasterLocation";

bool KeyExists(HKEY root, const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// False for a missing key, a missing value or one that is not a string; *value is then left as it
// was.
bool ReadMaster(std::wstring* value) {
  wchar_t buffer[1024];
  DWORD bytes = sizeof buffer;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kSettingsKey, kMasterValue, RRF_RT_REG_SZ, nullptr, buffer,
                   &bytes) != ERROR_SUCCESS) {
    return false;
  }
  *value = buffer;
  return true;
}

void WriteMaster(const std::wstring& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  // The size is in bytes and counts the terminating null: a path of 4 characters is written as 10
  // bytes.
  RegSetValueExW(key, kMasterValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

void RemoveMaster() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, kMasterValue);
  RegCloseKey(key);
}

}  // namespace

bool StoreClassIsRegistered() { return KeyExists(HKEY_CLASSES_ROOT, kStoreClassKey); }

StandInRegistration::StandInRegistration() {
  // S_FALSE still passes SUCCEEDED, so a test goes on with the earlier registration. registered_
  // stays false, which keeps the destructor from removing what this object did not add.
  if (StoreClassIsRegistered()) {
    result_ = S_FALSE;
    return;
  }
  dll_ = qorb::test::LoadDll(StandInPath(), 0, &loadFailure_);
  if (dll_ == nullptr) return;
  auto* registerServer = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
      reinterpret_cast<void*>(GetProcAddress(dll_, "DllRegisterServer")));
  result_ = registerServer ? registerServer() : E_FAIL;
  registered_ = SUCCEEDED(result_);
}

StandInRegistration::~StandInRegistration() {
  // The export is called while the DLL is still loaded; FreeLibrary has to come last.
  if (registered_) {
    auto* unregisterServer = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void*>(GetProcAddress(dll_, "DllUnregisterServer")));
    if (unregisterServer) unregisterServer();
  }
  if (dll_) FreeLibrary(dll_);
}

StandInFault::StandInFault(const wchar_t* member, TestFaultKind kind, HRESULT hr) {
  dll_ = qorb::test::LoadDll(StandInPath(), 0, &loadFailure_);
  if (dll_ == nullptr) return;
  set_ = reinterpret_cast<Setter>(reinterpret_cast<void*>(GetProcAddress(dll_, "StandInSetTestFault")));
  result_ = set_ ? set_(member, static_cast<int>(kind), hr) : E_FAIL;
}

StandInFault::~StandInFault() {
  // The fault is held by the DLL, not by this object, so it would outlast the test's scope without
  // this call with no member.
  if (set_) set_(nullptr, 0, S_OK);
  if (dll_) FreeLibrary(dll_);
}

StandInClassObject::StandInClassObject() {
  dll_ = qorb::test::LoadDll(StandInPath(), 0, &loadFailure_);
  if (dll_ == nullptr) return;
  auto* getClassObject = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
      reinterpret_cast<void*>(GetProcAddress(dll_, "DllGetClassObject")));
  IClassFactory* factory = nullptr;
  result_ = getClassObject ? getClassObject(kStoreClass, IID_IClassFactory, reinterpret_cast<void**>(&factory))
                           : E_FAIL;
  if (FAILED(result_)) return;
  result_ = CoRegisterClassObject(kStoreClass, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
  factory->Release();  // the registration holds its own reference
}

StandInClassObject::~StandInClassObject() {
  // Revoked before the DLL is freed, because the class object's code lies in that DLL. A cookie of
  // 0 means nothing was registered.
  if (cookie_ != 0) CoRevokeClassObject(cookie_);
  if (dll_) FreeLibrary(dll_);
}

StoreLocations::StoreLocations() {
  wchar_t buffer[1024];
  const DWORD length = GetEnvironmentVariableW(kProcessDefaultVariable, buffer, 1024);
  hadProcessDefault_ = length > 0 && length < 1024;
  if (hadProcessDefault_) processDefault_ = buffer;
  masterKeyExisted_ = KeyExists(HKEY_LOCAL_MACHINE, kSettingsKey);
  hadMaster_ = ReadMaster(&master_);
}

StoreLocations::~StoreLocations() {
  SetEnvironmentVariableW(kProcessDefaultVariable, hadProcessDefault_ ? processDefault_.c_str() : nullptr);
  // Three states to return to: a value is written back, a key without the value loses only the
  // value, and a key that was not there is deleted whole.
  if (hadMaster_) {
    WriteMaster(master_);
  } else if (masterKeyExisted_) {
    RemoveMaster();
  } else {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSettingsKey);
  }
}

void StoreLocations::SetProcessDefault(const std::wstring& path) {
  // A null value deletes the variable; an empty string is not passed on.
  SetEnvironmentVariableW(kProcessDefaultVariable, path.empty() ? nullptr : path.c_str());
}

void StoreLocations::SetMaster(const std::wstring& path) {
  if (path.empty()) {
    RemoveMaster();
  } else {
    WriteMaster(path);
  }
}

StoreFolder::StoreFolder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  wchar_t name[MAX_PATH];
  GetTempFileNameW(temp, L"ics", 0, name);
  // With 0 as its number GetTempFileNameW creates the file to claim a unique name. The file has to
  // go before a folder can take that name.
  DeleteFileW(name);
  CreateDirectoryW(name, nullptr);
  folder_ = name;
}

StoreFolder::~StoreFolder() {
  WIN32_FIND_DATAW found;
  const std::wstring pattern = folder_ + L"\\*";
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // Subfolders are skipped, and RemoveDirectoryW fails on a folder that is not empty, so a
      // test must remove any subfolder it makes.
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW(PathOf(found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder_.c_str());
}

std::wstring StoreFolder::Write(const std::wstring& name, const std::string& contents) {
  const std::wstring path = PathOf(name);
  // Replaces a file of the same name. The bytes are written as given, with no change of line ends,
  // so a test can compare the file with its text.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
    CloseHandle(file);
  }
  return path;
}
