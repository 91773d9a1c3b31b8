// example_client: one driver session, in simulation or on a card, that configures a
// channel and reads it back, printing every step.
//
//   example_client --simulate [--channel CH1]
//   example_client --resource TCPIP0::<host>::INSTR [--slot N] [--channel CH1]
//
// Exit status 0 when every step succeeded, 1 when the driver reported an error, 2 for
// a bad command line.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "access/qorb_exception.h"
#include "instrument/imp_rtd_simulator.h"
#include "instrument/lib_rtd_simulator.h"
#include "instrument/lib_rtd_simulator_channel.h"
#include "instrument/lib_rtd_simulator_channels.h"

namespace {

// Values as they travel to the card.
constexpr std::int32_t kModeResistance = 1002;
constexpr std::int32_t kTypePt100 = 1000;
constexpr std::int32_t kUnitKelvin = 1001;
constexpr double kOutputOhms = 110.0;

// An empty resource means none was given, and Parse relies on that to tell the two ways of running
// apart.
struct Options {
  bool simulate = false;
  std::string resource;
  int slot = 1;
  std::string channel = "CH1";
};

void Usage() {
  std::fprintf(stderr,
               "usage: example_client --simulate [--channel CHn]\n"
               "       example_client --resource TCPIP0::<host>::INSTR [--slot N] [--channel CHn]\n");
}

// Accepts only a whole decimal number from 1 to 99 and leaves *slot untouched on failure. With
// "12a", strtol stops at the 'a', so *end is not the terminator; with "" it consumes nothing and
// end equals text. A number too big for long comes back clamped and fails the range test, so the
// narrowing to int cannot lose digits.
bool ParseSlot(const char* text, int* slot) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 1 || value > 99) return false;
  *slot = static_cast<int>(value);
  return true;
}

bool Parse(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last falls through to the final else and is rejected.
    // The value itself is taken as it stands, even if it starts with dashes.
    const bool hasValue = i + 1 < argc;
    if (arg == "--simulate") {
      options->simulate = true;
    } else if (arg == "--resource" && hasValue) {
      options->resource = argv[++i];
    } else if (arg == "--slot" && hasValue) {
      if (!ParseSlot(argv[++i], &options->slot)) return false;
    } else if (arg == "--channel" && hasValue) {
      options->channel = argv[++i];
    } else {
      return false;
    }
  }
  // Exactly one of --simulate and --resource must be present: both together, or neither, is a bad
  // command line.
  return options->simulate != !options->resource.empty();
}

// The option string: simulation must name its card's slot and module; on a card the
// slot is enough.
std::string OptionString(const Options& options) {
  const std::string slot = std::to_string(options.slot);
  // Slot 3 gives "Simulate=True, DriverSetup=slots=(3=rtd)".
  if (options.simulate) return "Simulate=True, DriverSetup=slots=(" + slot + "=rtd)";
  return "DriverSetup=slots=(" + slot + ")";
}

// Tests nothing itself: "ok" means only that the preceding driver call returned without throwing.
void Step(const char* what) { std::printf("  %-48s ok\n", what); }

void Run(LibRTDSimulator& driver, const Options& options) {
  const std::string optionString = OptionString(options);
  // The temporary string behind c_str() lives until the end of this full statement, so the pointer
  // is valid while printf runs.
  std::printf("Session %s, options \"%s\"\n",
              options.simulate ? "in simulation" : ("on " + options.resource).c_str(), optionString.c_str());
  driver.Initialize(options.resource, false, false, optionString);
  std::printf("  %-48s %s\n", "Initialize", driver.Initialized.Get() ? "initialized" : "NOT initialized");
  std::printf("  %-48s %d\n", "channel count", driver.channels->Count.Get());

  driver.Mode.Set(kModeResistance);
  Step("card mode = resistance (1002)");
  LibRTDSimulatorChannel& channel = *driver.channels->Item.Get(options.channel);
  channel.ConfigureTemperature(kTypePt100, kUnitKelvin);
  Step((options.channel + " sensor PT100_385 (1000), unit kelvin (1001)").c_str());
  channel.Output.Set(kOutputOhms);
  Step((options.channel + " output = 110 ohms").c_str());
  channel.Enabled.Set(true);
  Step((options.channel + " enabled").c_str());

  std::vector<double> coefficients;
  channel.GetCoefficients(&coefficients);
  std::printf("  read back: mode %d, output %.3f ohms, enabled %s, sensor type %d, unit %d\n",
              driver.Mode.Get(), channel.Output.Get(), channel.Enabled.Get() ? "yes" : "no",
              channel.RTDType.Get(), channel.EUConversion.Get());
  std::printf("  coefficients A %.6g, B %.6g, C %.6g\n", coefficients.at(0), coefficients.at(1),
              coefficients.at(2));
  if (options.simulate) {
    std::printf("  (in simulation integers read back as 0 and reals as the last value set)\n");
  }
  // Reached only when no earlier step threw; after an exception, cleanup is left to the driver's
  // destructor, run by the unique_ptr in main.
  driver.Close();
  Step("Close");
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, &options)) {
    Usage();
    return 2;
  }
  try {
    // Created inside the try block so that a failure in creation is reported like one in Run.
    std::unique_ptr<LibRTDSimulator> driver(CreateImpRTDSimulator());
    Run(*driver, options);
  } catch (const QORBException& failure) {
    // The cast matches %X, which takes an unsigned argument; a code of -1 would print as
    // 0xFFFFFFFF.
    std::printf("FAILED: 0x%08X %s\n", static_cast<unsigned>(failure.code), failure.message.c_str());
    return 1;
  }
  return 0;
}
