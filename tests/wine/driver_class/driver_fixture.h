// Driver objects as a client gets them: from the class object of the driver DLL of this
// build (loaded by path, nothing registered), used only through COM interfaces. With
// the card emulator on its own loopback address for the tests that reach a card, and
// the implementation layer's call log for the tests that look at what it was handed.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com_support/com_ptr.h"
#include "qorb_rtd_simulator.h"
#include "tests/emulator/card_emulator.h"
#include "tests/emulator/rtd_card_model.h"

namespace driver_class {

constexpr std::uint8_t kCardSlot = 3;
constexpr std::uint32_t kOpModuleOpen = 0x7FFF0001;
constexpr std::uint32_t kOpModuleClose = 0x7FFF0002;

// A simulated session of one card.
constexpr const char* kSimulated = "Simulate=true, DriverSetup=slots=(1=rtd)";

// A new driver object (not initialized), or, with an outer object, the inner unknown of
// the aggregate. The HRESULT of the class object's CreateInstance.
HRESULT CreateDriver(IUnknown* outer, REFIID iid, void** out);
ComPtr<IQORBRTDSimulator> NewDriver();

template <class I>
ComPtr<I> As(IUnknown* object) {
  ComPtr<I> result;
  EXPECT_EQ(S_OK, object->QueryInterface(__uuidof(I), reinterpret_cast<void**>(result.Out())));
  return result;
}

// The calling thread's error information, taken (a second look finds none).
struct ErrorSeen {
  bool present = false;
  std::wstring description;
  GUID iid{};
  std::wstring source;
  std::wstring helpFile;
  DWORD helpContext = 0;
};
ErrorSeen TakeError();
std::string Narrow(BSTR text);

HRESULT Initialize(IIviDriver* driver, const std::string& resource, const std::string& options);

// Whether the driver DLL holds no object and no class-object lock any more.
bool ServerIsIdle();

// A file of the test's own under the temp folder, removed when the test ends; its
// Windows path in lower case (the library lower-cases DriverSetup texts).
class TempFile {
 public:
  explicit TempFile(const std::string& stem, const std::string& extension = ".log");
  ~TempFile();
  const std::string& Path() const { return path_; }
  std::string Read() const;

 private:
  std::string path_;
};

// One RTD card in slot 3 of an emulated mainframe on a loopback address of its own.
class Mainframe {
 public:
  Mainframe();
  std::string Resource() const { return "TCPIP0::" + emulator->Address() + "::INSTR"; }
  // The card's slot list, after the IVI options given.
  std::string Options(const std::string& ivi = std::string()) const {
    return ivi + (ivi.empty() ? "" : ", ") + "DriverSetup=slots=(3)";
  }
  // The card's requests since the last Clear (the mainframe's own slot left out).
  std::vector<std::uint32_t> CardOpcodes() const;
  std::size_t Connections() const;
  void Clear() { emulator->ClearRequests(); }

  std::unique_ptr<emu::CardEmulator> emulator;
  std::shared_ptr<emu::RtdCardModel> card;
};

// What the implementation layer's Initialize is handed, read from the layer's call log:
// one driver object whose log was opened on a first session that left no DriverSetup
// text behind (the framework keeps one across sessions until a new one replaces it).
class HandedDown {
 public:
  explicit HandedDown(const Mainframe& mainframe);
  ~HandedDown();
  // Initialises the object with `resource` and `options` (*initialize is the result),
  // closes it again, and returns the optionString of that Initialize.
  std::string For(const std::string& resource, const std::string& options, HRESULT* initialize);

 private:
  TempFile log_;
  ComPtr<IQORBRTDSimulator> driver_;
  std::size_t seen_ = 0;
};

// The driver class registered (from the driver DLL) for the scope, unless it already
// was: error information names its source by the ProgID the registry gives. The
// registry is left as it was found.
class RegisteredDriver {
 public:
  RegisteredDriver();
  ~RegisteredDriver();
  RegisteredDriver(const RegisteredDriver&) = delete;
  RegisteredDriver& operator=(const RegisteredDriver&) = delete;
  bool Ok() const { return ok_; }

 private:
  bool ok_ = false;
  bool registeredHere_ = false;
};

// COM in the multithreaded apartment for the test program's life.
class ComEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  void TearDown() override { CoUninitialize(); }
};

}  // namespace driver_class
