#include "capi/ivi_c_shared_library.h"

#include <atomic>
#include <cstdio>
#include <vector>

#include "platform/com_support/com_code_module.h"

#define QORB_IVI_C_SHARED_FILE "IviCShared_64.dll"

namespace {

constexpr wchar_t kFileName[] = L"" QORB_IVI_C_SHARED_FILE;
constexpr const char* kNeeded = ": the driver's C functions need the IVI Shared Components.";

// A load by full path: the component's own dependencies are looked for beside it and
// in the system's safe folders, never in the current folder.
constexpr DWORD kFullPathFlags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A folder with a drive letter or a server share. A relative PATH entry names a folder
// below the current one, which is just what the search must not reach.
bool IsAbsoluteFolder(const std::wstring& folder) {
  if (folder.size() >= 3 && folder[1] == L':' && IsSeparator(folder[2])) {
    return (folder[0] >= L'A' && folder[0] <= L'Z') || (folder[0] >= L'a' && folder[0] <= L'z');
  }
  return folder.size() >= 3 && IsSeparator(folder[0]) && IsSeparator(folder[1]);
}

// PATH's entries that name absolute folders, in order, without the quotes an entry may
// carry.
std::vector<std::wstring> AbsoluteFoldersOnPath() {
  std::wstring path(512, L'\0');
  for (;;) {
    const DWORD length = GetEnvironmentVariableW(L"PATH", &path[0], static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(length);  // the size it needs, its terminator included
  }
  std::vector<std::wstring> folders;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring folder = path.substr(start, end - start);
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') {
      folder = folder.substr(1, folder.size() - 2);
    }
    while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
    if (IsAbsoluteFolder(folder)) folders.push_back(folder);
    start = end + 1;
  }
  return folders;
}

bool IsNotFound(DWORD error) {
  return error == ERROR_MOD_NOT_FOUND || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The loads tried one after the other, and the error that says most about why none
// worked: a file that is there but would not load (another architecture, damaged)
// rather than one that is missing.
class LoadAttempts {
 public:
  HMODULE Load(const std::wstring& file, DWORD flags) {
    const HMODULE module = LoadLibraryExW(file.c_str(), nullptr, flags);
    if (module == nullptr) {
      const DWORD error = GetLastError();
      if (error_ == 0 || (IsNotFound(error_) && !IsNotFound(error))) error_ = error;
    }
    return module;
  }
  DWORD Error() const { return error_ != 0 ? error_ : ERROR_MOD_NOT_FOUND; }

 private:
  DWORD error_ = 0;
};

// Written once, under the load lock, before it is published.
IviCSharedFunctions gBound;

class ExclusiveLock {
 public:
  explicit ExclusiveLock(SRWLOCK* lock) : lock_(lock) { AcquireSRWLockExclusive(lock_); }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;
  ~ExclusiveLock() { ReleaseSRWLockExclusive(lock_); }

 private:
  SRWLOCK* lock_;
};

}  // namespace

const IviCSharedFunctions* CIviCSharedLibrary::Functions(std::string* why) {
  static std::atomic<const IviCSharedFunctions*> bound{nullptr};
  if (const IviCSharedFunctions* functions = bound.load(std::memory_order_acquire)) return functions;
  // One load at a time, so that threads making their first call together bind once.
  static SRWLOCK lock = SRWLOCK_INIT;
  ExclusiveLock held(&lock);
  if (const IviCSharedFunctions* functions = bound.load(std::memory_order_acquire)) return functions;
  const IviCSharedFunctions* functions = Load(why);
  if (functions != nullptr) bound.store(functions, std::memory_order_release);
  return functions;
}

const IviCSharedFunctions* CIviCSharedLibrary::Load(std::string* why) {
  DWORD error = 0;
  const HMODULE module = Find(&error);
  if (module == nullptr) {
    char code[16];
    std::snprintf(code, sizeof code, "%lu", static_cast<unsigned long>(error));
    *why = std::string("Could not load " QORB_IVI_C_SHARED_FILE " (system error ") + code + ")" + kNeeded;
    return nullptr;
  }
  IviCSharedFunctions functions;
  const char* missing = nullptr;
  if (!Bind(module, &functions, &missing)) {
    FreeLibrary(module);
    *why = std::string(QORB_IVI_C_SHARED_FILE " has no ") + missing + kNeeded;
    return nullptr;
  }
  gBound = functions;
  return &gBound;
}

HMODULE CIviCSharedLibrary::Find(DWORD* error) {
  // One copy per process, as the system's loader keeps it: the program or another
  // driver that loaded it already shares its sessions and error records.
  HMODULE module = nullptr;
  if (GetModuleHandleExW(0, kFileName, &module) && module != nullptr) return module;

  LoadAttempts attempts;
  const std::wstring driverFolder = FolderOf(ComCodeModulePath());
  if (!driverFolder.empty()) {
    module = attempts.Load(driverFolder + L"\\" + kFileName, kFullPathFlags);
    if (module != nullptr) return module;
  }
  module = attempts.Load(kFileName, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (module != nullptr) return module;
  // Where the IVI Shared Components put it, for a driver copied elsewhere (beside a
  // program): their folder is on PATH.
  for (const std::wstring& folder : AbsoluteFoldersOnPath()) {
    module = attempts.Load(folder + L"\\" + kFileName, kFullPathFlags);
    if (module != nullptr) return module;
  }
  *error = attempts.Error();
  return nullptr;
}

bool CIviCSharedLibrary::Bind(HMODULE module, IviCSharedFunctions* functions, const char** missing) {
  // GetProcAddress gives a generic function pointer; each is the function of its name.
#define QORB_IVI_C_SHARED_BIND(name)                                                      \
  functions->name = reinterpret_cast<decltype(&::name)>(                                 \
      reinterpret_cast<void*>(GetProcAddress(module, #name)));                            \
  if (functions->name == nullptr) {                                                       \
    *missing = #name;                                                                     \
    return false;                                                                         \
  }
  QORB_IVI_C_SHARED_FUNCTIONS(QORB_IVI_C_SHARED_BIND)
#undef QORB_IVI_C_SHARED_BIND
  return true;
}
