// com_example_client: the driver as a COM client uses it. Creates the driver by its
// ProgID, opens a session in simulation or on a card, sets a channel through
// IQORBRTDSimulatorChannel and reads it back, shows the error information of a call
// the driver refuses, and closes. Every step is printed.
//
//   com_example_client --simulate [--channel CH1]
//   com_example_client --resource TCPIP0::<host>::INSTR [--slot N] [--channel CH1]
//
// The driver must be registered (tools/register.sh). Exit status 0 when every step
// went as expected, 1 when one did not, 2 for a bad command line.
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <cwchar>
#include <stdexcept>
#include <string>

#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_ptr.h"
#include "qorb_rtd_simulator.h"

namespace {

constexpr wchar_t kProgId[] = L"QORBRTDSimulator.QORBRTDSimulator";
// The step name in Run spells out 110 ohms as well; change the two together.
constexpr double kOutputOhms = 110.0;

struct Options {
  bool simulate = false;
  std::wstring resource;
  int slot = 1;
  std::wstring channel = L"CH1";
};

// An option that lacks its value matches no branch with has_value and ends in the final else, so
// it is refused like an unknown one. Options read before the bad one stay written.
bool Parse(int argc, wchar_t** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == L"--simulate") {
      options->simulate = true;
    } else if (arg == L"--resource" && has_value) {
      options->resource = argv[++i];
    } else if (arg == L"--slot" && has_value) {
      wchar_t* end = nullptr;
      const long slot = wcstol(argv[++i], &end, 10);
      // *end catches trailing characters, as in "3x". An empty argument converts to 0 and fails
      // the range test.
      if (*end != L'\0' || slot < 1 || slot > 99) return false;
      options->slot = static_cast<int>(slot);
    } else if (arg == L"--channel" && has_value) {
      options->channel = argv[++i];
    } else {
      return false;
    }
  }
  // Exactly one of --simulate and a non-empty --resource must be given: both give true != true,
  // neither gives false != false, and each is refused.
  return options->simulate != !options->resource.empty();
}

// A failed step: its name and the driver's answer.
struct StepFailed : std::runtime_error {
  StepFailed(const std::string& step, HRESULT hr) : std::runtime_error(step), hr(hr) {}
  // Kept beside the step name so that wmain can print the code.
  HRESULT hr;
};

std::string Narrow(const std::wstring& text) {
  return WideToNarrow(text.data(), text.size(), CP_UTF8);
}

// Tests FAILED, so success codes other than S_OK also count as ok. A failure throws, which ends
// Run at that step; the "ok" line is printed only after the call has succeeded.
void Check(HRESULT hr, const std::string& step) {
  if (FAILED(hr)) throw StepFailed(step, hr);
  std::printf("  %-52s ok\n", step.c_str());
}

// The thread's error information, as the driver left it for the last call.
void PrintErrorInfo() {
  ComPtr<IErrorInfo> info;
  // GetErrorInfo reports a missing object with S_FALSE, a success code, hence the comparison with
  // S_OK. It also takes the object off the thread, so a second call would not find it again.
  if (GetErrorInfo(0, info.Out()) != S_OK || !info) {
    std::printf("    (no error information)\n");
    return;
  }
  ComBstr description, source, help_file;
  GUID guid{};
  DWORD context = 0;
  info->GetDescription(description.Out());
  info->GetSource(source.Out());
  info->GetHelpFile(help_file.Out());
  info->GetHelpContext(&context);
  info->GetGUID(&guid);
  // A GUID in braces takes 38 characters and a terminator, which fits in 40.
  wchar_t guid_text[40] = {};
  StringFromGUID2(guid, guid_text, 40);
  std::printf("    description  %s\n", description.ToNarrow(CP_UTF8).c_str());
  std::printf("    source       %s\n", source.ToNarrow(CP_UTF8).c_str());
  std::printf("    interface    %s\n", Narrow(guid_text).c_str());
  // The context number points into the help file, so it is printed only along with one.
  if (help_file.Length() != 0) {
    std::printf("    help         %s, context %lu\n", help_file.ToNarrow(CP_UTF8).c_str(),
                static_cast<unsigned long>(context));
  }
}

// For slot 3 this gives "Simulate=True, DriverSetup=slots=(3=rtd)" in simulation and
// "DriverSetup=slots=(3)" on a card.
std::wstring OptionString(const Options& options) {
  const std::wstring slot = std::to_wstring(options.slot);
  if (options.simulate) return L"Simulate=True, DriverSetup=slots=(" + slot + L"=rtd)";
  return L"DriverSetup=slots=(" + slot + L")";
}

// Walks through one session in order, each step relying on those before it: the object must exist
// before Initialize, and the channel comes from the collection the driver hands out. Check throws
// on the first failure.
void Run(const Options& options) {
  CLSID clsid{};
  // Looks the ProgID up in the registry, so an unregistered driver already fails here.
  Check(CLSIDFromProgID(kProgId, &clsid), "class of ProgID " + Narrow(kProgId));
  ComPtr<IQORBRTDSimulator> driver;
  Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IQORBRTDSimulator,
                         driver.OutVoid()),
        "CoCreateInstance");

  // Empty in simulation, since Parse does not let a resource through together with --simulate.
  const ComBstr resource = ComBstr::Copy(options.resource.c_str());
  const ComBstr option_string = ComBstr::Copy(OptionString(options).c_str());
  // The temporary strings behind the c_str() calls live until the whole printf statement ends, so
  // the pointers stay valid during the call.
  std::printf("Session %s, options \"%s\"\n",
              options.simulate ? "in simulation" : ("on " + Narrow(options.resource)).c_str(),
              Narrow(OptionString(options)).c_str());
  Check(driver->Initialize(resource.Get(), VARIANT_FALSE, VARIANT_FALSE, option_string.Get()),
        "Initialize");

  ComPtr<IIviDriverIdentity> identity;
  Check(driver->get_Identity(identity.Out()), "Identity");
  ComBstr model, revision;
  Check(identity->get_InstrumentModel(model.Out()), "InstrumentModel");
  Check(identity->get_Revision(revision.Out()), "Revision");
  std::printf("    model %s, driver revision %s\n", model.ToNarrow(CP_UTF8).c_str(),
              revision.ToNarrow(CP_UTF8).c_str());

  Check(driver->put_Mode(QORBRTDSimulatorModeResistance), "Mode = resistance");
  ComPtr<IQORBRTDSimulatorChannels> channels;
  Check(driver->get_Channels(channels.Out()), "Channels");
  LONG count = 0;
  Check(channels->get_Count(&count), "Channels.Count");
  std::printf("    %ld channels\n", static_cast<long>(count));

  const std::string name = Narrow(options.channel);
  const ComBstr channel_name = ComBstr::Copy(options.channel.c_str());
  ComPtr<IQORBRTDSimulatorChannel> channel;
  Check(channels->get_Item(channel_name.Get(), channel.Out()), "Channels.Item(" + name + ")");
  Check(channel->ConfigureTemperature(QORBRTDSimulatorRTDTypePT100_385,
                                      QORBRTDSimulatorEUConversionKelvin),
        name + ".ConfigureTemperature(PT100_385, kelvin)");
  Check(channel->put_Output(kOutputOhms), name + ".Output = 110 ohms");
  Check(channel->put_Enabled(VARIANT_TRUE), name + ".Enabled = true");

  // Read back through the same channel pointer, so the values printed are the driver's answers and
  // not the constants set above.
  double output = 0;
  VARIANT_BOOL enabled = VARIANT_FALSE;
  QORBRTDSimulatorRTDTypeEnum type{};
  QORBRTDSimulatorEUConversionEnum unit{};
  Check(channel->get_Output(&output), name + ".Output");
  Check(channel->get_Enabled(&enabled), name + ".Enabled");
  Check(channel->get_RTDType(&type), name + ".RTDType");
  Check(channel->get_EUConversion(&unit), name + ".EUConversion");
  std::printf("    read back: output %.3f ohms, enabled %s, sensor type %d, unit %d\n", output,
              enabled ? "yes" : "no", static_cast<int>(type), static_cast<int>(unit));
  if (options.simulate)
    std::printf("    (in simulation integers read back as 0 and reals as the last value set)\n");

  // A call the driver refuses, and what it says about it.
  const ComBstr unknown = ComBstr::Copy(L"CH99");
  ComPtr<IQORBRTDSimulatorChannel> none;
  // Not passed to Check, because here a failure is the expected result.
  const HRESULT refused = channels->get_Item(unknown.Get(), none.Out());
  std::printf("  %-52s 0x%08lX\n", "Channels.Item(CH99), refused as expected:",
              static_cast<unsigned long>(refused));
  // A success code would make no sense as the failure of this step, so E_FAIL stands in for it.
  if (SUCCEEDED(refused)) throw StepFailed("Channels.Item(CH99) was not refused", E_FAIL);
  ComPtr<ISupportErrorInfo> support;
  Check(channels.As(&support), "ISupportErrorInfo");
  // The answer "no" is S_FALSE, which FAILED would let pass as a yes; only S_OK means that the
  // interface supplies error information.
  if (support->InterfaceSupportsErrorInfo(IID_IQORBRTDSimulatorChannels) != S_OK)
    throw StepFailed("error information for IQORBRTDSimulatorChannels", E_NOINTERFACE);
  PrintErrorInfo();

  // The channel and its collection are reset ahead of Close. The driver pointer has to stay, as
  // Close is called through it.
  channel.Reset();
  channels.Reset();
  Check(driver->Close(), "Close");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options options;
  // A bad command line ends with status 2 before COM is started, so there is nothing to undo.
  if (!Parse(argc, argv, &options)) {
    std::fprintf(stderr,
                 "usage: com_example_client --simulate [--channel CHn]\n"
                 "       com_example_client --resource TCPIP0::<host>::INSTR [--slot N] "
                 "[--channel CHn]\n");
    return 2;
  }
  // When this fails COM was not initialised for the thread, so returning without CoUninitialize is
  // right.
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
  int status = 0;
  try {
    Run(options);
  } catch (const StepFailed& failure) {
    // StepFailed is itself a std::exception, so its handler has to come first; otherwise the
    // general one would catch it and the HRESULT would be lost.
    std::printf("  %-52s FAILED 0x%08lX\n", failure.what(), static_cast<unsigned long>(failure.hr));
    PrintErrorInfo();
    status = 1;
  } catch (const std::exception& failure) {
    std::printf("FAILED: %s\n", failure.what());
    status = 1;
  }
  // Run's local interface pointers have been destroyed by now, on return or while the exception
  // unwound, so none outlives COM on this thread.
  CoUninitialize();
  return status;
}
