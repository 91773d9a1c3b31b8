// How an error record of the instrument library becomes the HRESULT and error
// information of an IVI-COM method, for the adaptors of both COM classes.
#include <string>

#include "com/qorb_rtd_simulator_driver.h"
#include "framework/message_ids.h"

namespace {

// A row may name at most the three inserts a message has.
constexpr std::int32_t kMostInserts = 3;

}  // namespace

// IVI class codes (and their warnings) have rows: they keep their HRESULT and get the
// driver's text. A warning is reported through its row as a success code with error
// information, never turned into an error. Library, transport and card codes have none:
// they become 0x80044001 with the library's own message.
HRESULT QORBRTDSimulator::ReportException(const QORBException& record) {
  if (record.code == 0) return S_OK;
  bool found = false;
  HRESULT hr = ReportLibraryError(record, LibraryErrorMap, &found);
  if (found) return hr;
  hr = ReportLibraryError(record, DriverErrorMap, &found);
  if (found) return hr;
  return ReportError(kMsgDriverMessage, {record.message});
}

HRESULT QORBRTDSimulator::ReportLibraryError(const QORBException& record,
                                             const LibraryErrorRow* map, bool* found) {
  *found = record.code == 0;
  if (*found) return S_OK;
  const LibraryErrorRow* row = FindLibraryErrorRow(map, record.code);
  if (row == nullptr) return S_OK;
  *found = true;
  if (row->argumentCount > kMostInserts) {
    return ReportInvalidValue("ReportLibraryError", "library arguments count",
                              static_cast<std::int32_t>(row->argumentCount));
  }
  MessageInserts inserts;
  for (std::int32_t i = 0; i < row->argumentCount; ++i) {
    inserts.push_back(record.args[static_cast<std::size_t>(i)]);
  }
  return ReportError(static_cast<DWORD>(row->messageId), inserts);
}

HRESULT QORBRTDSimulator::ReportOutOfMemory() noexcept {
  try {
    ReportError(kMsgOutOfMemory);
  } catch (...) {
    // The message could not be made either; the HRESULT still says it.
  }
  return E_OUTOFMEMORY;
}
