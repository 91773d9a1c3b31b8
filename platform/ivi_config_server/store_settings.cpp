#include "platform/ivi_config_server/store_settings.h"

#include <algorithm>
#include <atomic>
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
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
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
  if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    *reason = L"Cannot replace '" + path + L"': " + SystemText(GetLastError());
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}
