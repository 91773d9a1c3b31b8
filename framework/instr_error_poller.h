// Asks the instrument whether it recorded an error since the last operation; handed to a
// message-based I/O object so that it can check status after each operation.
#pragma once

#include <windows.h>

class IInstrErrorPoller {
 public:
  // S_OK when no error is pending or status checks are off; else the reported error.
  virtual HRESULT PollInstrumentError() = 0;

 protected:
  ~IInstrErrorPoller() = default;
};
