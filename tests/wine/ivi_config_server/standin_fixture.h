// The IVI Configuration Server stand-in for a test: registered while a StandInRegistration
// lives, fed from store files the test writes, found through the location settings that
// StoreLocations sets for the test and restores after it, and failing on one member while
// a StandInFault lives.
#pragma once

#include <windows.h>

#include <string>

#include "platform/ivi_config_server/test_fault.h"

// Registers the stand-in's store class; unregisters it again when it goes. A class that
// was registered before is left as it is (and stays registered).
class StandInRegistration {
 public:
  StandInRegistration();
  ~StandInRegistration();
  StandInRegistration(const StandInRegistration&) = delete;
  StandInRegistration& operator=(const StandInRegistration&) = delete;
  HRESULT Result() const { return result_; }
  // Why the stand-in's DLL could not be loaded (its path and the system's error); empty
  // when it was.
  const std::string& LoadFailure() const { return loadFailure_; }

 private:
  HMODULE dll_ = nullptr;
  std::string loadFailure_;
  bool registered_ = false;
  HRESULT result_ = E_FAIL;
};

// The stand-in's store class served by a class object of this process alone, as a host that
// carries its own store does: nothing is written to the registry. Revoked when it goes.
class StandInClassObject {
 public:
  StandInClassObject();
  ~StandInClassObject();
  StandInClassObject(const StandInClassObject&) = delete;
  StandInClassObject& operator=(const StandInClassObject&) = delete;
  HRESULT Result() const { return result_; }
  // Why the stand-in's DLL could not be loaded (its path and the system's error); empty
  // when it was.
  const std::string& LoadFailure() const { return loadFailure_; }

 private:
  HMODULE dll_ = nullptr;
  std::string loadFailure_;
  DWORD cookie_ = 0;
  HRESULT result_ = E_FAIL;
};

// True when the store class is registered now.
bool StoreClassIsRegistered();

// A test's fault on one member of the stand-in's objects (its kinds and member names are
// those of the stand-in's test_fault.h), taken away again when it goes.
class StandInFault {
 public:
  StandInFault(const wchar_t* member, TestFaultKind kind, HRESULT hr = S_OK);
  ~StandInFault();
  StandInFault(const StandInFault&) = delete;
  StandInFault& operator=(const StandInFault&) = delete;
  HRESULT Result() const { return result_; }
  // Why the stand-in's DLL could not be loaded (its path and the system's error); empty
  // when it was.
  const std::string& LoadFailure() const { return loadFailure_; }

 private:
  using Setter = HRESULT(STDAPICALLTYPE*)(const wchar_t*, int, HRESULT);
  HMODULE dll_ = nullptr;
  std::string loadFailure_;
  Setter set_ = nullptr;
  HRESULT result_ = E_FAIL;
};

// Sets the process-default location (environment) and the master location (registry) for
// a test, and puts both back as they were when it goes. An empty text removes a setting.
class StoreLocations {
 public:
  StoreLocations();
  ~StoreLocations();
  StoreLocations(const StoreLocations&) = delete;
  StoreLocations& operator=(const StoreLocations&) = delete;
  void SetProcessDefault(const std::wstring& path);
  void SetMaster(const std::wstring& path);

 private:
  bool hadProcessDefault_ = false;
  std::wstring processDefault_;
  bool masterKeyExisted_ = false;
  bool hadMaster_ = false;
  std::wstring master_;
};

// A folder of its own for a test's store files, removed with its files when it goes.
class StoreFolder {
 public:
  StoreFolder();
  ~StoreFolder();
  StoreFolder(const StoreFolder&) = delete;
  StoreFolder& operator=(const StoreFolder&) = delete;
  // Writes a file of the folder and returns its full path.
  std::wstring Write(const std::wstring& name, const std::string& contents);
  std::wstring PathOf(const std::wstring& name) const { return folder_ + L"\\" + name; }

 private:
  std::wstring folder_;
};
