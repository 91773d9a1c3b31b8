// A driver object of the tests' own, standing in for the COM driver class: it answers
// every interface the C functions use, records each call with its arguments, keeps the
// values written to it, and fails the calls a test scripts, with or without COM error
// information. Made available under the driver's class identifier in the test process
// (FakeDriverRegistration), so the C functions create it as they would the real one.
#pragma once

#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "qorb_rtd_simulator.h"

namespace fake {

using Value = std::variant<long, double, bool, std::wstring, std::vector<double>>;

struct Failure {
  HRESULT hr;
  std::wstring description;  // set as COM error information unless withInfo is false
  bool withInfo;
};

// What every fake object shares: the call log, the scripted failures and the values.
// Calls are rendered as "Interface.Method(arg,arg)" or, on a channel,
// "Interface[CHn].Method(...)", with short interface names (Root, Driver, Operation,
// Identity, Utility, Channels, Platform, Trigger, Calibration, Card, Channel, Preset,
// Ramp); BSTR arguments as their text or <null>, VARIANT_BOOL as -1 or 0, arrays as
// [v,v] or <null>.
class World {
 public:
  static World& Get();

  // Back to eight channels CH1..CH8, no failures, no calls, no values.
  void Reset();

  // Fails every later call of key ("Calibration.Write", or "Channel[CH2].Enabled" for
  // the property getter and setter of one channel: property keys have no get_/put_).
  void Fail(const std::string& key, HRESULT hr, const std::wstring& description = L"",
            bool withInfo = true);
  void Set(const std::string& key, const Value& value);
  void SetChannels(const std::vector<std::wstring>& names);

  std::vector<std::string> Calls();
  void ClearCalls();
  int LiveDrivers() const { return liveDrivers_; }
  int LiveChannels() const { return liveChannels_; }
  long InitializeCount() const { return initializeCount_; }

  // Used by the fake objects.
  HRESULT Enter(const std::string& call, const std::string& key);
  Value Load(const std::string& key, const Value& fallback);
  void Store(const std::string& key, const Value& value);
  std::vector<std::wstring> Channels();
  std::atomic<int> liveDrivers_{0};
  std::atomic<int> liveChannels_{0};
  std::atomic<long> initializeCount_{0};

 private:
  std::mutex mutex_;
  std::vector<std::string> calls_;
  std::map<std::string, Failure> failures_;
  std::map<std::string, Value> values_;
  std::vector<std::wstring> channels_;
};

// Registers the fake driver's class object under the driver's class identifier for
// the calling thread's apartment, for the scope; it takes precedence over a driver
// registered in the registry.
class FakeDriverRegistration {
 public:
  // refuse: a class object whose every creation fails, whatever the registry holds.
  explicit FakeDriverRegistration(bool refuse = false);
  ~FakeDriverRegistration();
  FakeDriverRegistration(const FakeDriverRegistration&) = delete;
  FakeDriverRegistration& operator=(const FakeDriverRegistration&) = delete;
  HRESULT Result() const { return hr_; }

 private:
  DWORD cookie_ = 0;
  HRESULT hr_;
};

std::string Narrow(const wchar_t* text);

}  // namespace fake
