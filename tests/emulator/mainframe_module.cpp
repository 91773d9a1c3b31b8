/*
 * Answers the mainframe's own two queries from strings kept here and declines other card codes,
 * while the constructor fills in what the base class reports.
 */
#include "tests/emulator/mainframe_module.h"

namespace emu {

namespace {
constexpr const char* kDefaultFirmware = "EMU 1.0.0";
constexpr const char* kDefaultMainframeModel = "QORB LAN Mainframe (emulated)";
}  // namespace

MainframeModule::MainframeModule()
    : GenericModule(0), firmware_(kDefaultFirmware), mainframeModel_(kDefaultMainframeModel) {
  // The base class keeps its own model string, so SetModel and SetMainframeModel change different
  // answers.
  SetModel(kDefaultMainframeModel);
  SetSerial("EMU-MF-0001");
}

void MainframeModule::SetFirmware(const std::string& firmware) {
  auto l = Lock();
  firmware_ = firmware;
}

void MainframeModule::SetMainframeModel(const std::string& model) {
  auto l = Lock();
  mainframeModel_ = model;
}

// Reads the strings without Lock(), because the thread already holds that mutex and std::mutex
// cannot be taken twice.
std::optional<Reply> MainframeModule::HandleCardOperation(std::uint32_t opcode, BodyReader&) {
  if (opcode == kOpMainframeFirmware) return Reply::Of(0, BodyWriter().Text(firmware_));
  if (opcode == kOpMainframeModel) return Reply::Of(0, BodyWriter().Text(mainframeModel_));
  return std::nullopt;
}

}  // namespace emu
