// The Windows path of a file the build made, from the wide literal that CMake defines for
// a test program or benchmark (qorb_windows_path, cmake/QorbBuild.cmake): "Z:" and the
// file's Unix path, its separators turned here. The literal is wide so that a folder name
// outside ASCII reaches the W functions whole; no step of the way goes through the ANSI
// code page, which cannot hold every such name.
#pragma once

#include <algorithm>
#include <string>

namespace qorb::test {

inline std::wstring WindowsPath(const wchar_t* built) {
  std::wstring path(built);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

}  // namespace qorb::test
