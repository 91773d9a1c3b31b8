/*
 * Finds a compiled type library's help context by trying two sources in turn: the start of the
 * file itself, then TYPELIB resource 1 of the module at the same path. Both hand their bytes to
 * one header check, which writes the result only when it accepts them, so the output is untouched
 * on failure.
 */
#include "help/typelib_describe/library_header.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace qorb::help {

namespace {

// Header start: "MSFT", format, GUID offset, 2 locales, 2 flag words, version, flags,
// type count, help string, help string context, help context (at byte 0x2C).
constexpr size_t kHelpContextOffset = 0x2C;

bool FromHeader(const void* bytes, size_t size, DWORD* context) {
  // The size test comes first, so nothing shorter than 0x2C + 4 = 48 bytes is examined.
  if (size < kHelpContextOffset + sizeof(DWORD) || std::memcmp(bytes, "MSFT", 4) != 0) return false;
  std::memcpy(context, static_cast<const char*>(bytes) + kHelpContextOffset, sizeof(DWORD));
  return true;
}

class DataModule {
 public:
  explicit DataModule(const wchar_t* path)
      : module_(LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
  ~DataModule() {
    if (module_) FreeLibrary(module_);
  }
  DataModule(const DataModule&) = delete;
  DataModule& operator=(const DataModule&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

bool FromResource(const wchar_t* path, DWORD* context) {
  DataModule module(path);
  if (!module.get()) return false;
  HRSRC found = FindResourceW(module.get(), MAKEINTRESOURCEW(1), L"TYPELIB");
  HGLOBAL loaded = found ? LoadResource(module.get(), found) : nullptr;
  // These bytes belong to the module, so the value is copied out before `module` is destroyed.
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  return bytes && FromHeader(bytes, SizeofResource(module.get(), found), context);
}

bool FromFile(const wchar_t* path, DWORD* context) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char header[kHelpContextOffset + sizeof(DWORD)] = {};
  DWORD read = 0;
  // ReadFile also succeeds on a short file; passing `read` makes a 20-byte file fail the size
  // test.
  const bool ok = ReadFile(file, header, sizeof header, &read, nullptr) &&
                  FromHeader(header, read, context);
  CloseHandle(file);
  return ok;
}

}  // namespace

bool ReadLibraryHelpContext(const wchar_t* path, DWORD* context) {
  return FromFile(path, context) || FromResource(path, context);
}

}  // namespace qorb::help
