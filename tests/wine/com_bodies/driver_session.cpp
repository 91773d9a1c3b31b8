/*
 * Gets driver objects from the DLL's own class factory and gives tests short ways to open a
 * session, reach a channel and read errors. DriverFactory loads the DLL and caches the factory;
 * NewDriver uses it to create an object and query its interfaces, which the Initialize helpers and
 * Channel then work on. A missing interface is recorded as a test failure without stopping the
 * helper, so callers must check the pointers they need. TakeError belongs right after the failing
 * call and on the same thread, because COM keeps error information per thread.
 */
#include "tests/wine/com_bodies/driver_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_strings.h"
#include "tests/paths/windows_path.h"

namespace com_bodies {

namespace {

using GetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

std::wstring DriverPath() { return qorb::test::WindowsPath(QORB_DRIVER_DLL); }

// The DLL stays loaded for the program's life, like a server a client has used. *why
// tells what failed when there is no factory.
IClassFactory* DriverFactory(std::string* why) {
  static std::string failure;
  // The lambda runs once, on the first call, so a failed load is remembered and not tried again,
  // and failure keeps its reason for later callers.
  static IClassFactory* factory = [] {
    const std::wstring path = DriverPath();
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr) {
      const DWORD error = GetLastError();  // before a conversion can change it
      failure = "cannot load " + WideToNarrow(path.c_str(), path.size(), CP_UTF8) + ": error " +
                std::to_string(error);
      return static_cast<IClassFactory*>(nullptr);
    }
    auto entry = reinterpret_cast<GetClassObjectFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (entry == nullptr) {
      failure = "no DllGetClassObject";
      return static_cast<IClassFactory*>(nullptr);
    }
    IClassFactory* made = nullptr;
    const HRESULT hr =
        entry(CLSID_QORBRTDSimulator, IID_IClassFactory, reinterpret_cast<void**>(&made));
    if (FAILED(hr)) {
      char text[40];
      std::snprintf(text, sizeof text, "DllGetClassObject failed with 0x%08lX",
                    static_cast<unsigned long>(hr));
      failure = text;
      return static_cast<IClassFactory*>(nullptr);
    }
    return made;
  }();
  *why = failure;
  return factory;
}

// The interface id comes from the pointer's own type, so the two cannot disagree. object must not
// be null.
template <class I>
void Ask(IUnknown* object, ComPtr<I>* out) {
  EXPECT_EQ(S_OK, object->QueryInterface(__uuidof(I), out->OutVoid()));
}

}  // namespace

bool DriverClassServed(std::string* why) { return DriverFactory(why) != nullptr; }

DriverInterfaces NewDriver() {
  DriverInterfaces d;
  std::string why;
  IClassFactory* factory = DriverFactory(&why);
  if (factory == nullptr) {
    ADD_FAILURE() << "the driver DLL gives no class object: " << DriverPath() << ": " << why;
    return d;
  }
  // A null outer object means no aggregation; each call makes a separate driver from the shared
  // factory.
  HRESULT hr = factory->CreateInstance(nullptr, __uuidof(IQORBRTDSimulator), d.driver.OutVoid());
  if (FAILED(hr)) {
    ADD_FAILURE() << "CreateInstance failed: 0x" << std::hex << hr;
    return d;
  }
  Ask(d.driver.Get(), &d.operation);
  Ask(d.driver.Get(), &d.identity);
  Ask(d.driver.Get(), &d.component);
  Ask(d.driver.Get(), &d.utility);
  Ask(d.driver.Get(), &d.channels);
  Ask(d.driver.Get(), &d.platform);
  Ask(d.driver.Get(), &d.trigger);
  Ask(d.driver.Get(), &d.calibration);
  Ask(d.driver.Get(), &d.card);
  return d;
}

HRESULT Initialize(IIviDriver* driver, const std::wstring& resource, const std::wstring& options) {
  ComBstr r = ComBstr::Copy(resource.c_str());
  ComBstr o = ComBstr::Copy(options.c_str());
  return driver->Initialize(r.Get(), VARIANT_FALSE, VARIANT_FALSE, o.Get());
}

HRESULT InitializeSimulated(IIviDriver* driver) {
  return Initialize(driver, L"", L"Simulate=true, DriverSetup=slots=(1=rtd)");
}

HRESULT InitializeOn(IIviDriver* driver, const std::string& address, int slot,
                     const std::string& driverSetup) {
  const std::string resource = "TCPIP0::" + address + "::INSTR";
  // Slot 3 with ", Trace=true" gives "DriverSetup=slots=(3), Trace=true", so driverSetup must
  // bring its own leading separator.
  const std::string options = "DriverSetup=slots=(" + std::to_string(slot) + ")" + driverSetup;
  return Initialize(driver, std::wstring(resource.begin(), resource.end()),
                    std::wstring(options.begin(), options.end()));
}

ChannelInterfaces Channel(IQORBRTDSimulator* driver, const wchar_t* name) {
  ChannelInterfaces c;
  ComPtr<IQORBRTDSimulatorChannels> channels;
  EXPECT_EQ(S_OK, driver->get_Channels(channels.Out()));
  // get_Item needs the collection, so without it c goes back with its three pointers empty.
  if (!channels) return c;
  ComBstr n = ComBstr::Copy(name);
  EXPECT_EQ(S_OK, channels->get_Item(n.Get(), c.channel.Out()));
  if (!c.channel) return c;
  // Preset and ramp are further interfaces of the same channel object, so they are queried from
  // it, not looked up by name.
  Ask(c.channel.Get(), &c.preset);
  Ask(c.channel.Get(), &c.ramp);
  return c;
}

ErrorSeen TakeError() {
  ErrorSeen seen;
  IErrorInfo* raw = nullptr;
  // GetErrorInfo clears the thread's error object as it hands it over, and returns S_FALSE when
  // there is none, which leaves present false.
  if (GetErrorInfo(0, &raw) != S_OK || raw == nullptr) return seen;
  ComPtr<IErrorInfo> info = ComPtr<IErrorInfo>::Adopt(raw);
  seen.present = true;
  ComBstr text;
  // Description and source may each be missing; that field then stays empty while present is still
  // true.
  if (SUCCEEDED(info->GetDescription(text.Out())) && text.Get())
    seen.description.assign(text.Get(), text.Length());
  info->GetGUID(&seen.iid);
  ComBstr source;
  if (SUCCEEDED(info->GetSource(source.Out())) && source.Get())
    seen.source.assign(source.Get(), source.Length());
  return seen;
}

std::wstring NotInitializedText() {
  return L"QORBRTDSimulator: A connection to the instrument has not been established.";
}

std::wstring NullPointerText(const std::string& method, const std::string& parameter) {
  // "get_Mode" and "val" give: QORBRTDSimulator: Null pointer passed for method 'get_Mode',
  // parameter 'val'.
  const std::string text = "QORBRTDSimulator: Null pointer passed for method '" + method +
                           "', parameter '" + parameter + "'.";
  return std::wstring(text.begin(), text.end());
}

}  // namespace com_bodies
