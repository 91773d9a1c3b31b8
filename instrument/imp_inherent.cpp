/*
 * Brings a driver session up and down under the state's session lock. Initialize marks the state
 * connected, runs the session setup, the connections and the card's own steps, and undoes the
 * start if one fails; Close runs the card's closing step and clears the mark. Failures inside the
 * steps travel as status codes, and the error queue's check turns the final code into the result
 * or an exception. `state` must be set before any of these calls.
 */
#include "instrument/imp_inherent.h"

#include <exception>
#include <mutex>
#include <new>

#include "access/error_queue.h"
#include "access/error_table.h"
#include "access/library_session.h"
#include "access/log_file.h"
#include "access/qorb_exception.h"
#include "access/session_options.h"
#include "access/slot_connection_manager.h"
#include "access/status_codes.h"
#include "instrument/state.h"

namespace {

constexpr std::int32_t kVerifyNoTypeCheck = 1;
constexpr std::int32_t kOneTransportSession = 1;

// Running out of memory leaves here as a QORBException with the matching code; other exceptions
// pass through unchanged.
std::unique_ptr<LibrarySession> MakeSession() {
  try {
    return std::make_unique<LibrarySession>();
  } catch (const QORBException&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw QORBException(kIviOutOfMemory, LookupErrorMessage(kIviOutOfMemory));
  }
}

}  // namespace

ImpInherent::ImpInherent(LibrarySession* sessionIn) {
  if (sessionIn != nullptr) {
    session = sessionIn;
  } else {
    ownedSession = MakeSession();
    session = ownedSession.get();
    ownsSession = true;
  }
}

// Defined here, where LibrarySession is a complete type, because `ownedSession` must be able to
// delete it. A session handed in is left alone.
ImpInherent::~ImpInherent() = default;

std::int32_t ImpInherent::Initialize(const std::string& resourceName, bool idQuery, bool reset) {
  return Initialize(resourceName, idQuery, reset, std::string());
}

std::int32_t ImpInherent::Initialize(const std::string& resourceName, bool idQuery, bool reset,
                                     const std::string& optionString) {
  std::lock_guard<std::recursive_mutex> hold(state->SessionLock());
  LogFile& log = *session->log;
  log.TraceCall("ImpInherent::Initialize",
                {log.FormatString("resourceName", resourceName), log.FormatBool("idQuery", idQuery),
                 log.FormatBool("reset", reset), log.FormatString("optionString", optionString)});
  session->errorQueue->Clear();

  std::int32_t status = kIviAlreadyInitialized;
  if (state->CheckConnected() != kSuccess) {
    // Marked at once: the card's reset inside the steps below runs as an operation of
    // an initialized session.
    state->SetConnected(true);
    status = kSuccess;
  }
  status = RunInitializeSteps(status, resourceName, optionString, reset);
  if (status < 0) {
    // Runs while the state still counts as connected, since a CardOperation stops at its connected
    // check otherwise.
    CloseInstrument();
    state->SetConnected(false);
  }
  // Stored whatever the outcome, and before FinishInitialize, which can throw.
  session->options->idQuery = idQuery;
  session->options->reset = reset;
  return FinishInitialize(status);
}

std::int32_t ImpInherent::RunInitializeSteps(std::int32_t status, const std::string& resourceName,
                                             const std::string& optionString, bool reset) {
  try {
    if (status == kSuccess) {
      status = session->Initialize(state->GetModuleType(), resourceName, optionString, slotList,
                                   state->AllowDefaultSlot());
    }
    // Read after the session setup, which receives the option string; Close later uses this value,
    // not the current setting.
    session->SetSimulatedAtInit(session->GetSimulate());
    if (status >= 0) status = OpenSessions();
    if (status >= 0) status = InitializeInstrument(reset);
  } catch (const QORBException& failure) {
    // Exceptions become a status so that Initialize still reaches its cleanup; a type other than
    // QORBException reports kIviOutOfMemory.
    status = failure.code;
  } catch (...) {
    status = kIviOutOfMemory;
  }
  return status;
}

// An error throws from the first check, which polls nothing; a success polls the card's
// error count once through the second.
std::int32_t ImpInherent::FinishInitialize(std::int32_t status) {
  SessionOptions& options = *session->options;
  const bool query = options.queryInstrumentStatus;
  options.queryInstrumentStatus = false;
  try {
    session->errorQueue->CheckStatus(status);
  } catch (...) {
    // The caller's setting is put back on this path too, so a failed Initialize does not leave the
    // query switched off.
    options.queryInstrumentStatus = query;
    throw;
  }
  options.queryInstrumentStatus = query;
  return session->errorQueue->CheckStatus(status);
}

std::int32_t ImpInherent::OpenSessions() {
  return session->slotManager->Connect(slotList, kVerifyNoTypeCheck, kOneTransportSession);
}

std::int32_t ImpInherent::Close() {
  std::lock_guard<std::recursive_mutex> hold(state->SessionLock());
  session->log->TraceCall("ImpInherent::Close", {});
  // When not connected, this code goes straight to the final check and the card's closing step is
  // skipped.
  std::int32_t status = state->CheckConnected();
  if (status == kSuccess) {
    // Close requests must reach the card even when simulation was switched on later.
    if (!session->GetSimulatedAtInit()) session->PutSimulate(false);
    status = CloseInstrument();
    // Cleared even when CloseInstrument returns an error; that error is still reported below.
    state->SetConnected(false);
  }
  return session->errorQueue->CheckStatus(status);
}

std::int32_t ImpInherent::get_Initialized(bool* value) {
  std::lock_guard<std::recursive_mutex> hold(state->SessionLock());
  session->log->TraceCall("ImpInherent::get_Initialized", {});
  // The connected check is only compared, never reported: an unconnected session gives false with
  // a success status.
  std::int32_t status = kSuccess;
  if (value == nullptr) {
    status = session->errorQueue->SetError(kIviNullPointer, "ImpInherent::get_Initialized", "val");
  } else {
    *value = state->CheckConnected() == kSuccess;
  }
  return session->errorQueue->CheckStatus(status);
}
