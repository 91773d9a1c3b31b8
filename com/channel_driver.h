// What a channel object needs of the driver object it belongs to: the implementation
// root, where it finds the layer's channel of its name, and the mapping of the layer's
// errors, so that a channel error reads exactly like the same error on the driver
// object. The driver class implements it.
#pragma once

#include <windows.h>

class LibRTDSimulator;
class QORBException;

class IChannelDriver {
 public:
  // The session's implementation root; owned by the driver object.
  virtual LibRTDSimulator* GetImpRoot() = 0;
  // S_OK for a record with code 0; else the mapped error, with its error information set.
  virtual HRESULT ReportException(const QORBException& record) = 0;

 protected:
  ~IChannelDriver() = default;
};
