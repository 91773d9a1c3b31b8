/* A C program of the usual GUI kind, in apartments_client.c: its UI thread, a
 * single-threaded apartment with a message loop, opens the session, and a worker
 * thread of another apartment drives it. The test program runs it and judges what
 * it reports. */
#pragma once

#include "capi/QORBRTDSimulator.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  kWorkerWithoutCom,     /* the driver puts the thread in the multithreaded apartment */
  kWorkerMultithreaded,  /* the worker joins the multithreaded apartment itself */
  kWorkerSingleThreaded  /* the worker is a second single-threaded apartment */
} CWorkerApartment;

#define C_CALL_RECORDS 64
#define C_TEXT_SIZE 256

/* One call of the worker's. */
typedef struct {
  char what[64];
  ViStatus status;
  int valueKept; /* 0 when an attribute read back another value than was written */
} CCallRecord;

typedef struct {
  ViStatus init;
  /* A failing call (an unknown channel) in the UI thread, with the session's error
   * text, and the same call in the worker. */
  ViStatus uiFailure;
  char uiFailureText[C_TEXT_SIZE];
  ViStatus workerFailure;
  /* The worker's calls in order: a card-wide attribute, the channel attributes (set
   * where writable, then read), every function that takes a channel. */
  int callCount;
  CCallRecord calls[C_CALL_RECORDS];
  ViStatus close;
  /* 1 when the worker ended while the UI thread's message loop ran, both within
   * their deadlines. */
  int finished;
} CApartmentReport;

/* Runs the program against the resource with the options; the report says what
 * happened. The channel is the first one, "CH1". */
void CApartmentsRun(const char* resource, const char* options, CWorkerApartment worker,
                    CApartmentReport* report);

#ifdef __cplusplus
}
#endif
