#include "instrument/imp_rtd_simulator_platform.h"

#include "access/library_session.h"
#include "access/log_file.h"
#include "instrument/card_operation.h"
#include "instrument/reply_block.h"

ImpRTDSimulatorPlatform::ImpRTDSimulatorPlatform(LibrarySession& session,
                                                 ImpRTDSimulatorState& state)
    : session(&session), state(&state) {
  SerialNumber = {this, &LibRTDSimulatorPlatform::get_SerialNumber};
}

std::int32_t ImpRTDSimulatorPlatform::get_SerialNumber(std::string* serial) {
  CardOperation op(*session, *state, "ImpRTDSimulatorPlatform::get_SerialNumber");
  op.Trace({});
  if (op.CheckConnected() && op.CheckOutput(serial, "serial")) {
    serial->clear();
    if (session->GetSimulate()) {
      *serial = "Not available in Simulation Mode";
    } else {
      // The card sends a second text after the serial number; only the first is used.
      ReplyBlock<char> number;
      ReplyBlock<char> second;
      op.Exchange(
          OpModuleSerial, Body(""),
          Body("%4 %a1 %a1", &number.count, &number.elements, &second.count, &second.elements));
      if (op.Ok()) *serial += number.Text();
    }
  }
  return op.Finish();
}

// The log line comes first, so the call itself is the last line of the closed log.
std::int32_t ImpRTDSimulatorPlatform::CloseLogFile() {
  CardOperation op(*session, *state, "ImpRTDSimulatorPlatform::CloseLogFile");
  op.Trace({});
  if (op.CheckConnected()) {
    const std::int32_t code = session->log->Close();
    if (code != 0) op.Fail(code);
  }
  return op.Finish();
}

// The log line follows the open, so the call itself is the first line of the new log.
std::int32_t ImpRTDSimulatorPlatform::OpenLogFile(std::string fileName, std::string accessMode) {
  CardOperation op(*session, *state, "ImpRTDSimulatorPlatform::OpenLogFile");
  if (op.CheckConnected()) {
    const std::int32_t code = session->log->Open(fileName, accessMode);
    if (code == 0) {
      op.Trace({op.Log().FormatString("fileName", fileName),
                op.Log().FormatString("accessMode", accessMode)});
    } else {
      op.Fail(code);
    }
  }
  return op.Finish();
}
