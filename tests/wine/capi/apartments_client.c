/* A C program whose UI thread, a single-threaded apartment pumping messages as in
 * any GUI program, opens a session and whose worker thread, in another apartment,
 * drives it: the calls reach the driver object in the UI thread's apartment through
 * COM proxies, which the UI thread's message loop serves. */
#include <windows.h>
#include <objbase.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/wine/capi/apartments_client.h"
#include "tests/wine/capi/channel_calls.h"

#define DEADLINE_MS 60000
#define CHANNEL "CH1"
#define UNKNOWN_CHANNEL "CH99"

typedef struct {
  const char* resource;
  const char* options;
  CWorkerApartment apartment;
  CApartmentReport* report;
  ViSession vi;
  HANDLE worker;
} Program;

static CCallRecord* NextRecord(CApartmentReport* report, const char* what, const char* detail) {
  CCallRecord* record;
  if (report->callCount >= C_CALL_RECORDS) return NULL;
  record = &report->calls[report->callCount++];
  sprintf(record->what, "%.30s %.30s", what, detail);
  record->valueKept = 1;
  return record;
}

static void Record(CApartmentReport* report, const char* what, const char* detail, ViStatus status) {
  CCallRecord* record = NextRecord(report, what, detail);
  if (record != NULL) record->status = status;
}

/* A channel attribute of one type: set (when writable) to a value valid for every
 * attribute of that type, then read back. */
typedef void (*RoundTrip)(ViSession vi, const CChannelAttribute* attribute, CApartmentReport* report);

static void RoundTripBoolean(ViSession vi, const CChannelAttribute* attribute, CApartmentReport* report) {
  const ViBoolean written = VI_TRUE;
  ViBoolean read = VI_FALSE;
  CCallRecord* record;
  if (attribute->writable)
    Record(report, "SetAttributeViBoolean", attribute->name,
           QORBRTDSimulator_SetAttributeViBoolean(vi, CHANNEL, attribute->id, written));
  record = NextRecord(report, "GetAttributeViBoolean", attribute->name);
  if (record == NULL) return;
  record->status = QORBRTDSimulator_GetAttributeViBoolean(vi, CHANNEL, attribute->id, &read);
  record->valueKept = !attribute->writable || read == written;
}

static void RoundTripInt32(ViSession vi, const CChannelAttribute* attribute, CApartmentReport* report) {
  const ViInt32 written = 1001; /* a member of every channel enumeration */
  ViInt32 read = 0;
  CCallRecord* record;
  if (attribute->writable)
    Record(report, "SetAttributeViInt32", attribute->name,
           QORBRTDSimulator_SetAttributeViInt32(vi, CHANNEL, attribute->id, written));
  record = NextRecord(report, "GetAttributeViInt32", attribute->name);
  if (record == NULL) return;
  record->status = QORBRTDSimulator_GetAttributeViInt32(vi, CHANNEL, attribute->id, &read);
  record->valueKept = !attribute->writable || read == written;
}

static void RoundTripReal64(ViSession vi, const CChannelAttribute* attribute, CApartmentReport* report) {
  const ViReal64 written = 12.5; /* ohms, seconds or a level: the card keeps it exactly */
  ViReal64 read = 0;
  CCallRecord* record;
  if (attribute->writable)
    Record(report, "SetAttributeViReal64", attribute->name,
           QORBRTDSimulator_SetAttributeViReal64(vi, CHANNEL, attribute->id, written));
  record = NextRecord(report, "GetAttributeViReal64", attribute->name);
  if (record == NULL) return;
  record->status = QORBRTDSimulator_GetAttributeViReal64(vi, CHANNEL, attribute->id, &read);
  record->valueKept = !attribute->writable || read == written;
}

static const RoundTrip kRoundTrips[kCAttrTypeCount] = {RoundTripBoolean, RoundTripInt32, RoundTripReal64};

static ViStatus ConfigureUnknownChannel(ViSession vi) {
  return QORBRTDSimulator_ConfigureTemperature(vi, UNKNOWN_CHANNEL, QORBRTDSimulatorRTDTypePT100_385,
                                               QORBRTDSimulatorEUConversionDegreeC);
}

static void DriveSession(Program* program) {
  CApartmentReport* report = program->report;
  const ViSession vi = program->vi;
  int i;
  /* Card-wide: calibration mode, which the calibration writes on a channel need. */
  Record(report, "SetAttributeViBoolean", "CAL_MODE",
         QORBRTDSimulator_SetAttributeViBoolean(vi, "", QORBRTDSIMULATOR_ATTR_CAL_MODE, VI_TRUE));
  for (i = 0; i < kCChannelAttributeCount; ++i)
    kRoundTrips[kCChannelAttributes[i].type](vi, &kCChannelAttributes[i], report);
  for (i = 0; i < kCChannelFunctionCount; ++i)
    Record(report, kCChannelFunctions[i].name, CHANNEL, kCChannelFunctions[i].call(vi, CHANNEL));
  report->workerFailure = ConfigureUnknownChannel(vi);
  report->close = QORBRTDSimulator_close(vi);
}

static DWORD WINAPI Worker(void* context) {
  Program* program = (Program*)context;
  HRESULT joined = S_OK;
  if (program->apartment == kWorkerMultithreaded) joined = CoInitializeEx(NULL, COINIT_MULTITHREADED);
  if (program->apartment == kWorkerSingleThreaded) joined = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
  if (joined != S_OK) return 1;
  DriveSession(program);
  if (program->apartment != kWorkerWithoutCom) CoUninitialize();
  return 0;
}

/* The UI thread's message loop, until the thread ends or the deadline passes; 1 when
 * it ended in time. */
static int PumpMessagesUntil(HANDLE thread, DWORD deadline) {
  for (;;) {
    const DWORD now = GetTickCount();
    DWORD woken;
    MSG message;
    if ((LONG)(deadline - now) <= 0) return 0;
    woken = MsgWaitForMultipleObjects(1, &thread, FALSE, deadline - now, QS_ALLINPUT);
    if (woken == WAIT_OBJECT_0) return 1;
    if (woken != WAIT_OBJECT_0 + 1) return 0;
    while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

static void RunWorker(Program* program) {
  CApartmentReport* report = program->report;
  ViStatus code = 0;
  report->uiFailure = ConfigureUnknownChannel(program->vi);
  QORBRTDSimulator_GetError(program->vi, &code, C_TEXT_SIZE, report->uiFailureText);
  program->worker = CreateThread(NULL, 0, Worker, program, 0, NULL);
  if (program->worker == NULL) return;
  report->finished = PumpMessagesUntil(program->worker, GetTickCount() + DEADLINE_MS);
}

static DWORD WINAPI UiThread(void* context) {
  Program* program = (Program*)context;
  if (CoInitializeEx(NULL, COINIT_APARTMENTTHREADED) != S_OK) return 1;
  program->report->init = QORBRTDSimulator_InitWithOptions((ViRsrc)program->resource, VI_FALSE, VI_FALSE,
                                                           program->options, &program->vi);
  if (program->report->init == VI_SUCCESS) RunWorker(program);
  CoUninitialize();
  return 0;
}

/* Both threads use the program's record until they end; one that does not end in
 * time ends the test program, as a failure, rather than outlive the record. */
static void AwaitThread(HANDLE thread, const char* which, DWORD milliseconds) {
  if (thread == NULL) return;
  if (WaitForSingleObject(thread, milliseconds) != WAIT_OBJECT_0) {
    fprintf(stderr, "the %s thread did not end in time\n", which);
    abort();
  }
  CloseHandle(thread);
}

void CApartmentsRun(const char* resource, const char* options, CWorkerApartment worker,
                    CApartmentReport* report) {
  Program program;
  memset(report, 0, sizeof *report);
  memset(&program, 0, sizeof program);
  report->init = VI_ERROR;
  program.resource = resource;
  program.options = options;
  program.apartment = worker;
  program.report = report;
  program.vi = VI_NULL;
  /* The UI thread's loop may run to its deadline and then the worker's calls fail at
   * once: it has time for both. */
  AwaitThread(CreateThread(NULL, 0, UiThread, &program, 0, NULL), "UI", 2 * DEADLINE_MS);
  AwaitThread(program.worker, "worker", DEADLINE_MS);
}
