// Calibration passwords go to the card and nowhere else. A session with every output
// on — the library's call log at its most detailed level with debug lines, the method
// trace file and a trace listener — saves calibration data with a password (accepted,
// and refused by the card), and reads back every error text and queued error; none of
// what the session wrote, handed a listener or answered holds the password in any form.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/wine/capi/real_driver_fixture.h"
#include "tests/wine/trace/recording_listener.h"

namespace capi_test {
namespace {

constexpr ViInt32 kPassword = 739153;
// The password as a decimal, as hexadecimal and as the bytes of the request, in order.
const char* const kPasswordForms[] = {"739153", "B4751", "b4751", "\x51\x47\x0B\x00"};

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string TempPath(const std::string& name) {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + "qorb_secret_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

// Saves with the password in every way the interface offers and gathers every text the
// caller is given back.
std::string SaveWithPassword(ViSession vi) {
  std::string answers;
  const auto keep = [&](ViStatus status) {
    char text[256] = "";
    QORBRTDSimulator_error_message(vi, status, text);
    answers += text + std::string("\n") + ErrorOf(vi).text + "\n";
  };
  keep(QORBRTDSimulator_SetAttributeViBoolean(vi, "", QORBRTDSIMULATOR_ATTR_CAL_MODE, VI_TRUE));
  keep(QORBRTDSimulator_Save(vi, 3, kPassword));
  keep(QORBRTDSimulator_WriteFile(vi, 3, kPassword, "calibration data"));
  keep(QORBRTDSimulator_Save(vi, 0, kPassword));  // the card's own set: a wrong password
  keep(QORBRTDSimulator_WriteFile(vi, 0, kPassword, "calibration data"));
  for (int i = 0; i < 8; ++i) {
    ViInt32 code = 0;
    char message[256] = "";
    keep(QORBRTDSimulator_error_query(vi, &code, message));
    answers += message + std::string("\n");
    if (code == 0) break;
  }
  return answers;
}

struct Outputs {
  std::string log;
  std::string trace;
  std::string events;
  std::string answers;
};

class Secrets : public RealDriverTest {
 protected:
  // A session on the resource with the outputs on, used and closed; what it wrote.
  Outputs RunSession(const std::string& resource, const std::string& options, const std::string& name) {
    Outputs out;
    const std::string log = TempPath(name + ".log");
    const std::string trace = TempPath(name + ".xml");
    std::remove(log.c_str());
    std::remove(trace.c_str());
    trace_test::RecordingListenerRegistration listener;
    EXPECT_TRUE(listener.Ok());
    const std::string all = options + ", Trace=true, TraceName=" + trace + ", LogFile=" + log +
                            ", LogLevel=5, DebugPrint=true";
    ViSession vi = VI_NULL;
    EXPECT_EQ(QORBRTDSimulator_InitWithOptions(const_cast<char*>(resource.c_str()), VI_FALSE, VI_FALSE,
                                               all.c_str(), &vi),
              VI_SUCCESS)
        << ErrorOf(VI_NULL).text;
    if (vi == VI_NULL) return out;
    out.answers = SaveWithPassword(vi);
    EXPECT_EQ(QORBRTDSimulator_close(vi), VI_SUCCESS);
    out.log = ReadWhole(log);
    out.trace = ReadWhole(trace);
    for (const trace_test::ListenerEvent& event : trace_test::ListenerEvents::Get().All()) {
      out.events += event.text + "\n";
    }
    std::remove(log.c_str());
    std::remove(trace.c_str());
    return out;
  }

  static void ExpectNoPassword(const Outputs& out) {
    // The outputs were written, so finding nothing in them means something.
    EXPECT_NE(out.log.find("Save"), std::string::npos) << out.log;
    EXPECT_NE(out.trace.find("Name=\"Save\""), std::string::npos) << out.trace;
    EXPECT_NE(out.events.find("Name=\"WriteFile\""), std::string::npos) << out.events;
    for (const char* form : kPasswordForms) {
      EXPECT_EQ(out.log.find(form), std::string::npos) << "call log:\n" << out.log;
      EXPECT_EQ(out.trace.find(form), std::string::npos) << "trace file:\n" << out.trace;
      EXPECT_EQ(out.events.find(form), std::string::npos) << "listener:\n" << out.events;
      EXPECT_EQ(out.answers.find(form), std::string::npos) << "texts answered:\n" << out.answers;
    }
  }
};

TEST_F(Secrets, APasswordReachesNoLogTraceListenerOrTextInSimulation) {
  ExpectNoPassword(RunSession("TCPIP0::simulated::INSTR", "Simulate=True, DriverSetup=slots=(1=rtd)", "sim"));
}

TEST_F(Secrets, APasswordReachesTheCardAndNothingElse) {
  mainframe_ = emu::CardEmulator::OnRandomLoopback();
  card_ = std::make_shared<emu::RtdCardModel>();
  mainframe_->Insert(kCardSlot, card_);
  const Outputs out =
      RunSession("TCPIP0::" + mainframe_->Address() + "::INSTR", "DriverSetup=slots=(1)", "card");
  ExpectNoPassword(out);
  EXPECT_NE(out.answers.find("password"), std::string::npos) << "the card refused set 0:\n" << out.answers;
}

}  // namespace
}  // namespace capi_test
