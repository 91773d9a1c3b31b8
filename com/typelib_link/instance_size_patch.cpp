#include "com/typelib_link/instance_size_patch.h"

#include <cstdint>
#include <cstring>

namespace qorb::typelib_link {

namespace {

// The parts of the library file format this needs. The header is 21 words; a
// flag in its sixth word adds one more; a table of one offset per type follows,
// then the segment directory (16 bytes per segment), whose first segment is the
// table of type records, 0x64 bytes each, with the instance size at 0x50.
constexpr size_t kHeaderWords = 21;
constexpr size_t kFlagsWord = 5;
constexpr size_t kTypeCountWord = 8;
constexpr uint32_t kHelpDllFlag = 0x100;
constexpr size_t kTypeRecordSize = 0x64;
constexpr size_t kInstanceSizeAt = 0x50;

class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE h) : h_(h) {}
  ~ScopedHandle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// The system's code for the last failure; never a success code.
HRESULT LastError() {
  const DWORD code = GetLastError();
  return code ? HRESULT_FROM_WIN32(code) : E_FAIL;
}

uint32_t Word(const std::vector<char>& bytes, size_t offset) {
  uint32_t value = 0;
  memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

bool ReadAll(HANDLE file, std::vector<char>* bytes) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || size.QuadPart > (64 << 20)) return false;
  bytes->resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  return bytes->empty() ||
         (ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) &&
          read == bytes->size());
}

// Offset of the type record table, or 0 when the file is not laid out as expected.
size_t TypeTable(const std::vector<char>& bytes, size_t types) {
  if (bytes.size() < kHeaderWords * 4 || memcmp(bytes.data(), "MSFT", 4) != 0) return 0;
  if (Word(bytes, kTypeCountWord * 4) != types) return 0;
  size_t directory = kHeaderWords * 4 + types * 4;
  if (Word(bytes, kFlagsWord * 4) & kHelpDllFlag) directory += 4;
  if (directory + 8 > bytes.size()) return 0;
  const size_t table = Word(bytes, directory);
  const size_t length = Word(bytes, directory + 4);
  if (length != types * kTypeRecordSize || table > bytes.size() || length > bytes.size() - table)
    return 0;
  return table;
}

}  // namespace

HRESULT PatchInstanceSizes(const std::wstring& path, const std::vector<ULONG>& sizes,
                           std::wstring* error) {
  ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  std::vector<char> bytes;
  if (file.get() == INVALID_HANDLE_VALUE || !ReadAll(file.get(), &bytes)) {
    *error = L"reading back " + path;
    return LastError();
  }
  const size_t table = TypeTable(bytes, sizes.size());
  if (table == 0) {
    *error = L"finding the type records of " + path;
    return TYPE_E_INVDATAREAD;
  }
  for (size_t i = 0; i < sizes.size(); ++i) {
    const size_t at = table + i * kTypeRecordSize + kInstanceSizeAt;
    const uint32_t size = sizes[i];
    if (Word(bytes, at) == size) continue;
    LARGE_INTEGER offset{};
    offset.QuadPart = static_cast<LONGLONG>(at);
    DWORD written = 0;
    if (!SetFilePointerEx(file.get(), offset, nullptr, FILE_BEGIN) ||
        !WriteFile(file.get(), &size, sizeof size, &written, nullptr) || written != sizeof size) {
      *error = L"writing the instance sizes of " + path;
      return LastError();
    }
  }
  return S_OK;
}

}  // namespace qorb::typelib_link
