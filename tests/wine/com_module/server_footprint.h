// What registration of the driver's COM server may write below a classes root
// (HKEY_CLASSES_ROOT's machine keys or the user's Software\Classes), what it must
// write, and a guard that puts all of it back as it was.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "tests/wine/com_module/registry_tree.h"

namespace qorb::test {

// A GUID in registry form: braces, lower case.
std::wstring RegistryForm(const GUID& guid);
// The same in upper case, as the system's own registration functions write it.
std::wstring UpperForm(const GUID& guid);
// The server's application identifier, in registry form.
std::wstring AppIdText();

// Keys the server owns: those of its registry scripts and of its type library.
std::vector<std::wstring> ScriptKeys();
std::vector<std::wstring> TypeLibraryKeys();
// Keys that hold the owned ones and stay when the server is unregistered.
std::vector<std::wstring> ParentKeys();
// Keys of the IVI driver type library's registration, which tests that hand the
// driver's objects between apartments make as well.
std::vector<std::wstring> IviTypeLibraryKeys();

// The scripts' keys and values, as RegistryTree::Lines() renders them, for a server
// at `module_path`.
std::set<std::string> ExpectedScriptLines(const std::wstring& module_path);

// The lines of every script key found below `classes`.
std::set<std::string> ScriptLines(HKEY classes);
// The lines of every type library key found below `classes`.
std::set<std::string> TypeLibraryLines(HKEY classes);

// The names that sit directly below each parent key, and the top level, apart from
// the owned keys, in lower case (key names are compared without regard to case):
// these must not change when the server registers or unregisters.
std::set<std::string> Surroundings(HKEY classes);

// What one set of lines lacks and has beyond another, for failure messages:
// empty when they are equal.
std::string LineDifference(const std::set<std::string>& actual,
                           const std::set<std::string>& expected);

// The machine's classes (HKLM\Software\Classes, what HKEY_CLASSES_ROOT shows of the
// machine) and the user's (HKCU\Software\Classes), opened for the test's life; beside
// them the 32-bit view of each (its Wow6432Node key), where the system's registration of a
// type library writes the interfaces' keys a second time. A 32-bit view the registry does
// not have is not made: it stays null and is left out of All().
class ClassesRoots {
 public:
  ClassesRoots();
  ~ClassesRoots();
  ClassesRoots(const ClassesRoots&) = delete;
  ClassesRoots& operator=(const ClassesRoots&) = delete;
  HKEY machine() const { return machine_; }
  HKEY user() const { return user_; }
  HKEY machine32() const { return machine32_; }
  HKEY user32() const { return user32_; }
  // Every root there is, both views.
  std::vector<HKEY> All() const;

 private:
  HKEY machine_ = nullptr;
  HKEY user_ = nullptr;
  HKEY machine32_ = nullptr;
  HKEY user32_ = nullptr;
};

// Saves every owned key and every key of the IVI driver type library (and whether
// each parent key exists) below every root (ClassesRoots::All), then clears them; puts
// everything back as it was when it goes.
class RegistryGuard {
 public:
  explicit RegistryGuard(const ClassesRoots& roots);
  ~RegistryGuard();
  RegistryGuard(const RegistryGuard&) = delete;
  RegistryGuard& operator=(const RegistryGuard&) = delete;

  // Removes every owned key below every root.
  void Clear() const;

 private:
  struct Saved {
    HKEY root;
    std::wstring path;
    RegistryTree tree;
  };
  std::vector<Saved> owned_;
  std::vector<Saved> parents_;  // tree left empty: only existence counts
};

}  // namespace qorb::test

// Two sets of lines are equal; a failure lists the difference.
#define EXPECT_LINES(actual, expected) \
  EXPECT_EQ(::qorb::test::LineDifference((actual), (expected)), "")
