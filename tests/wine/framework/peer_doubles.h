// What the stand-ins of peer_doubles.cpp record and answer.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct IoLog {
  std::vector<std::string> calls;    // "query *IDN? -2", "read -2", "write *CLS -2", ...
  std::vector<std::string> replies;  // answers of the next reads, in order
  HRESULT readFailure = E_FAIL;      // a read with no reply left
  HRESULT openResult = S_OK;
  std::vector<bool> statusChecksDuringQueries;  // QueryInstrumentStatus when each query was sent
  void Reset() { *this = IoLog(); }
};
IoLog& Io();

class CNode;
class IInstrumentIO;
// An I/O object that logs into Io() what the node asks of it.
IInstrumentIO* LoggingIoFor(CNode* node);

struct TraceLog {
  int starts = 0;
  bool openFile = false;       // StartTrace opens the trace (its state only, no file)
  HRESULT startResult = S_OK;  // StartTrace's result after that
  void Reset() { *this = TraceLog(); }
};
TraceLog& Trace();
