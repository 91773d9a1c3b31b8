// Leaves a card as a test found it: the settings a test is going to change are read
// before it starts, through a driver session of the keeper's own, and written back
// afterwards through a fresh one, whatever the test did in between or where it
// stopped. Each write-back stands alone, so one that fails does not keep the others
// from being written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "access/qorb_exception.h"
#include "instrument/imp_rtd_simulator.h"
#include "instrument/lib_rtd_simulator_calibration.h"
#include "instrument/lib_rtd_simulator_calibration_card.h"
#include "instrument/lib_rtd_simulator_channel.h"
#include "instrument/lib_rtd_simulator_channels.h"
#include "instrument/lib_rtd_simulator_preset.h"
#include "instrument/lib_rtd_simulator_ramp.h"
#include "instrument/lib_rtd_simulator_trigger.h"

namespace hil {

inline std::string DriverError(const QORBException& failure) {
  std::ostringstream text;
  text << "driver error 0x" << std::hex << static_cast<std::uint32_t>(failure.code) << ": "
       << failure.message;
  return text.str();
}

class CardKeeper {
 public:
  CardKeeper(std::string resource, std::string options)
      : resource_(std::move(resource)), options_(std::move(options)) {}

  // Opens the keeper's session, reads what `keep` names, closes the session. An
  // empty text, or what went wrong.
  std::string Read(const std::function<void(CardKeeper&)>& keep) {
    return InSession([&] { keep(*this); });
  }

  // Writes every kept setting back, the last kept first, through a fresh session.
  // The settings that could not be written back, or an empty list.
  std::vector<std::string> Restore() {
    std::vector<std::string> failures;
    const std::string opened = InSession([&] {
      for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
        try {
          it->second(*driver_);
        } catch (const QORBException& failure) {
          failures.push_back(it->first + ": " + DriverError(failure));
        }
      }
    });
    if (!opened.empty()) failures.push_back(opened);
    kept_.clear();
    return failures;
  }

  // One setting: `read` gives its value now, `write` puts a value back.
  template <class Read, class Write>
  void Keep(const std::string& what, Read read, Write write) {
    auto value = read(*driver_);
    kept_.emplace_back(what, [write, value](ImpRTDSimulator& driver) { write(driver, value); });
  }

  // A setting with a read/write binding, found on the driver by `binding`.
  template <class Binding>
  void KeepBinding(const std::string& what, Binding binding) {
    Keep(what, [binding](ImpRTDSimulator& d) { return binding(d).Get(); },
         [binding](ImpRTDSimulator& d, const auto& value) { binding(d).Set(value); });
  }

  void KeepMode() {
    KeepBinding("mode", [](ImpRTDSimulator& d) -> auto& { return d.Mode; });
  }

  // Enable, sensor type, unit and output; written back with the channel enabled last.
  void KeepChannel(const std::string& name) {
    KeepBinding(name + " enabled", [name](ImpRTDSimulator& d) -> auto& { return Channel(d, name).Enabled; });
    KeepBinding(name + " sensor type", [name](ImpRTDSimulator& d) -> auto& { return Channel(d, name).RTDType; });
    KeepBinding(name + " unit", [name](ImpRTDSimulator& d) -> auto& { return Channel(d, name).EUConversion; });
    KeepBinding(name + " output", [name](ImpRTDSimulator& d) -> auto& { return Channel(d, name).Output; });
  }

  void KeepRamp(const std::string& name) {
    KeepBinding(name + " ramp end", [name](ImpRTDSimulator& d) -> auto& {
      return Channel(d, name).ramp->EndResistance;
    });
    KeepBinding(name + " ramp time", [name](ImpRTDSimulator& d) -> auto& {
      return Channel(d, name).ramp->RampTime;
    });
    KeepBinding(name + " ramp trigger level", [name](ImpRTDSimulator& d) -> auto& {
      return Channel(d, name).ramp->TriggerOutputLevel;
    });
  }

  // Preset mode and points; the points are written back first.
  void KeepPreset(const std::string& name) {
    KeepBinding(name + " preset mode", [name](ImpRTDSimulator& d) -> auto& {
      return Channel(d, name).preset->Mode;
    });
    Keep(
        name + " preset points",
        [name](ImpRTDSimulator& d) {
          std::vector<double> points;
          Channel(d, name).preset->GetPresetPoints(&points);
          return points;
        },
        [name](ImpRTDSimulator& d, const std::vector<double>& points) {
          Channel(d, name).preset->PutPresetPoints(points);
        });
  }

  void KeepTrigger() {
    KeepBinding("trigger input", [](ImpRTDSimulator& d) -> auto& { return d.trigger->TriggerInput; });
    KeepBinding("trigger output", [](ImpRTDSimulator& d) -> auto& { return d.trigger->TriggerOutput; });
    KeepBinding("trigger output reference channel",
                [](ImpRTDSimulator& d) -> auto& { return d.trigger->TriggerOutputReferenceChannel; });
  }

  // Calibration mode and a channel's voltage gain. The gain is written in calibration
  // mode, so it goes back first, and the mode after it.
  void KeepCalibration(const std::string& name) {
    KeepBinding("calibration mode", [](ImpRTDSimulator& d) -> auto& { return d.calibration->CalMode; });
    Keep(
        name + " voltage gain",
        [name](ImpRTDSimulator& d) {
          std::int32_t gain = 0;
          d.calibration->card->get_VoltageGain(name, &gain);
          return gain;
        },
        [name](ImpRTDSimulator& d, std::int32_t gain) {
          d.calibration->put_CalMode(true);
          d.calibration->card->put_VoltageGain(name, gain);
        });
  }

 private:
  static LibRTDSimulatorChannel& Channel(ImpRTDSimulator& d, const std::string& name) {
    return *d.channels->get_Item(name);
  }

  // Runs `work` in an initialized session of the keeper's own (never resetting the
  // card), closing it again whatever happens. An empty text, or what went wrong.
  std::string InSession(const std::function<void()>& work) {
    std::string failure;
    try {
      if (!driver_) driver_ = std::make_unique<ImpRTDSimulator>();
      driver_->Initialize(resource_, false, false, options_);
      try {
        work();
      } catch (const QORBException& e) {
        failure = DriverError(e);
      }
      driver_->Close();
    } catch (const QORBException& e) {
      if (failure.empty()) failure = "keeper's session: " + DriverError(e);
    }
    return failure;
  }

  std::string resource_;
  std::string options_;
  std::unique_ptr<ImpRTDSimulator> driver_;
  std::vector<std::pair<std::string, std::function<void(ImpRTDSimulator&)>>> kept_;
};

}  // namespace hil
