// The call log as the platform object opens and closes it, and what the capability
// operations write into it: never a calibration password.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "access/status_codes.h"
#include "tests/unit/capabilities/capability_fixture.h"

namespace capabilities {
namespace {

// Opens the call log, runs a few operations against an emulated card, closes the log and reads the
// file back as lines. The checks then cover the framing lines, the argument texts and the absence
// of the password, and the emulator's request record shows what was really sent. The log is closed
// before it is read, so that the closing call is in the file too.
std::vector<std::string> Lines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(CardSession, CallLogFramesItsCallsAndNeverHoldsAPassword) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("capabilities_" + mainframe->Address() + ".log");
  // The log is opened in append mode, so a file left by an earlier run would put its old lines
  // first and break the check of the first line.
  std::filesystem::remove(path);
  const std::string name = path.string();

  ASSERT_EQ(0, root->platform->OpenLogFile(name, "a"));
  EXPECT_EQ(kLibLogAlreadyOpen, StatusOf([&] { return root->platform->OpenLogFile(name, "a"); }));
  constexpr std::int32_t kPassword = 987654;
  // StatusOf turns a thrown QORBException into a code, and that code is dropped: only the logged
  // text and the sent request matter here.
  StatusOf([&] { return root->calibration->Save(2, kPassword); });
  StatusOf([&] { return root->calibration->WriteFile(1, kPassword, "abc"); });
  ASSERT_EQ(0, Preset("CH1").PutPresetPoints({1, 2, 3, 4, 5}));
  ASSERT_EQ(0, Ramp("CH1").Configure(4.0, 0.5, 100.0));
  ASSERT_EQ(0, root->platform->CloseLogFile());

  const std::vector<std::string> lines = Lines(path);
  // One line at least for each of open, Save, WriteFile, PutPresetPoints, Configure and close.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_TRUE(Contains(lines.front(), "ImpRTDSimulatorPlatform::OpenLogFile"));
  EXPECT_TRUE(Contains(lines.front(), "fileName = " + name + ", accessMode = a"));
  EXPECT_TRUE(Contains(lines.back(), "ImpRTDSimulatorPlatform::CloseLogFile"));
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  EXPECT_FALSE(Contains(all, std::to_string(kPassword)));
  // The newline straight after the set number matters: it shows that the line ends there, with no
  // password parameter after it, not even a masked one.
  EXPECT_TRUE(Contains(all, "ImpRTDSimulatorCalibration::Save    CalibrationSet = 2\n"));
  EXPECT_TRUE(Contains(all, "ImpRTDSimulatorCalibration::WriteFile    CalibrationSet = 1\n"));
  EXPECT_TRUE(Contains(all, "(uint32_t)PresetPoints.size() = 0x5"));
  EXPECT_TRUE(Contains(all, "endResistance = 4.000000, rampTime = 0.500000, triggerLevel = 100.000000"));

  // The password reached the card all the same, as the second item of each request.
  const std::vector<emu::RecordedRequest> sent = CardRequests();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(emu::BodyWriter().I32(2).I32(kPassword).Bytes(), sent[0].body);
  emu::BodyReader writeFile(sent[1].body);
  // Reads past the calibration set, so that the next I32 is the password.
  writeFile.I32();
  EXPECT_EQ(kPassword, writeFile.I32());
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace capabilities
