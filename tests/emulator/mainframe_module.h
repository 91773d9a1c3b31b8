// The mainframe's own slot 0: module type 0, plus the two mainframe queries
// (firmware revision and model).
#pragma once

#include <string>

#include "tests/emulator/generic_module.h"

namespace emu {

enum MainframeOp : std::uint32_t {
  kOpMainframeFirmware = 0x00000001,
  kOpMainframeModel = 0x0000000C,
};

class MainframeModule : public GenericModule {
 public:
  MainframeModule();

  void SetFirmware(const std::string& firmware);
  void SetMainframeModel(const std::string& model);

 protected:
  std::optional<Reply> HandleCardOperation(std::uint32_t opcode, BodyReader& args) override;

 private:
  std::string firmware_;
  std::string mainframeModel_;
};

}  // namespace emu
