#include "platform/ivi_config_server/store_settings.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <vector>

#include "platform/ivi_config_server/portable/config_store_file.h"

namespace {

constexpr wchar_t kProcessDefaultVariable[] = L"IVICONFIG_STANDIN_PROCESS_DEFAULT";
constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\IviConfigServerStandIn";
constexpr wchar_t kMasterValue[] = L"MasterLocation";

// Closes a file handle on every path.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HANDLE Get() const { return handle_; }
  void Close() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

std::wstring SystemText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length ? std::wstring(buffer, length) : L"system error " + std::to_wstring(error);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  return text;
}

// Whether the process of that identifier has ended (or never was).
bool ProcessEnded(DWORD id) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// The new files a writer left beside `path` when it was stopped before its rename:
// "<file>.<process>-<counter>.new" of a process that has ended. Another live writer's
// file is left to it.
void ClearAbandonedNewFiles(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
  const std::wstring name = path.substr(folder.size());
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((path + L".*.new").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring leftover = found.cFileName;
    if (leftover.size() <= name.size() + 5 || _wcsnicmp(leftover.c_str(), (name + L".").c_str(), name.size() + 1) != 0) {
      continue;
    }
    const std::wstring middle = leftover.substr(name.size() + 1, leftover.size() - name.size() - 5);
    const std::size_t dash = middle.find(L'-');
    if (dash == 0 || dash == std::wstring::npos) continue;
    if (middle.find_first_not_of(L"0123456789-") != std::wstring::npos) continue;
    const DWORD writer = static_cast<DWORD>(std::wcstoul(middle.substr(0, dash).c_str(), nullptr, 10));
    if (writer == GetCurrentProcessId() || !ProcessEnded(writer)) continue;
    DeleteFileW((folder + leftover).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

std::wstring ProcessDefaultLocationSetting() {
  const DWORD size = GetEnvironmentVariableW(kProcessDefaultVariable, nullptr, 0);
  if (size == 0) return std::wstring();
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(kProcessDefaultVariable, &value[0], size);
  value.resize(length < size ? length : 0);
  return value;
}

std::wstring MasterLocationSetting() {
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kSettingsKey, kMasterValue, RRF_RT_REG_SZ, nullptr, nullptr,
                   &bytes) != ERROR_SUCCESS || bytes < sizeof(wchar_t)) {
    return std::wstring();
  }
  std::wstring value(bytes / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kSettingsKey, kMasterValue, RRF_RT_REG_SZ, nullptr, &value[0],
                   &bytes) != ERROR_SUCCESS) {
    return std::wstring();
  }
  value.resize(wcsnlen(value.c_str(), value.size()));
  return value;
}

bool ReadStoreFile(const std::wstring& path, std::string* text, std::wstring* reason, bool* missing) {
  if (missing) *missing = false;
  if (path.empty()) {
    *reason = L"No store location is set.";
    return false;
  }
  // A writer replaces the file while it is read: the open file lets it, and this reader
  // goes on reading the store it opened.
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (missing) *missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    *reason = L"Cannot open '" + path + L"': " + SystemText(error);
    return false;
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.Get(), &size)) {
    *reason = L"Cannot read '" + path + L"': " + SystemText(GetLastError());
    return false;
  }
  if (size.QuadPart > static_cast<LONGLONG>(config_store::kMaxStoreFileBytes)) {
    *reason = L"'" + path + L"' is larger than a store file may be.";
    return false;
  }
  text->assign(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t done = 0;
  while (done < text->size()) {
    DWORD read = 0;
    if (!ReadFile(file.Get(), &(*text)[done], static_cast<DWORD>(text->size() - done), &read, nullptr)) {
      *reason = L"Cannot read '" + path + L"': " + SystemText(GetLastError());
      return false;
    }
    if (read == 0) break;  // the file became shorter while it was read
    done += read;
  }
  text->resize(done);
  return true;
}

bool WriteStoreFileReplacing(const std::wstring& path, const std::string& text, std::wstring* reason) {
  // Not every system's ReplaceFile refuses a folder for the file it replaces.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *reason = L"Cannot replace '" + path + L"': it is a folder.";
    return false;
  }
  ClearAbandonedNewFiles(path);
  // Beside the target, so that the rename stays on one volume; a name no other writer
  // picks (process and a counter), created only if it does not exist.
  static std::atomic<unsigned> counter{0};
  const std::wstring temporary = path + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(++counter) + L".new";
  {
    FileHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
      *reason = L"Cannot create '" + temporary + L"': " + SystemText(GetLastError());
      return false;
    }
    std::size_t done = 0;
    bool written = true;
    DWORD error = ERROR_SUCCESS;
    while (written && done < text.size()) {
      DWORD wrote = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 20));
      written = WriteFile(file.Get(), text.data() + done, chunk, &wrote, nullptr) && wrote > 0;
      if (!written) error = GetLastError();
      done += wrote;
    }
    if (written && !FlushFileBuffers(file.Get())) {
      written = false;
      error = GetLastError();
    }
    if (!written) {
      *reason = L"Cannot write '" + temporary + L"': " + SystemText(error);
      file.Close();
      DeleteFileW(temporary.c_str());
      return false;
    }
  }
  // ReplaceFile keeps the file's own access rights and attributes (a rename would give it
  // those of the new file); a rename is left for a file that is not there yet.
  if (!ReplaceFileW(path.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    DWORD error = GetLastError();
    const bool targetMissing = GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
                               (GetLastError() == ERROR_FILE_NOT_FOUND);
    if (!targetMissing || !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
      if (targetMissing) error = GetLastError();
      *reason = L"Cannot replace '" + path + L"': " + SystemText(error);
      DeleteFileW(temporary.c_str());
      return false;
    }
  }
  return true;
}
