// Reports through the session's error reporter when there is one. Nodes reach the reporter
// through their driver, so a detached node has none: its report then fails plainly.
#pragma once

#include <windows.h>

#include "framework/error_reporter.h"

template <class Report>
HRESULT ReportWith(IErrorReporter* reporter, Report&& report) {
  return reporter != nullptr ? report(*reporter) : E_UNEXPECTED;
}
