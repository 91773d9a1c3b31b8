/*
 * Keeps the throw out of the templates, so their header needs none of the error headers.
 */
#include "instrument/read_only_property.h"

#include "access/error_queue.h"
#include "access/qorb_exception.h"
#include "access/status_codes.h"

void ThrowUnboundProperty() {
  throw QORBException(kLibPropertyNotInitialized,
                      ErrorQueue::FormatStatusMessage(kLibPropertyNotInitialized, ErrorArguments()));
}
