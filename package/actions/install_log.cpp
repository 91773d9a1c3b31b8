#include "install_log.h"

#include "msi_handle.h"

namespace qorb_setup {

void InstallLog::info(const std::wstring& text) const { send(INSTALLMESSAGE_INFO, text); }

void InstallLog::error(const std::wstring& text) const {
  // An installer whose UI showed the error (its answer is a button) need not also log it,
  // and one does not: the log gets it as a line of its own.
  if (send(INSTALLMESSAGE(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR), text) > 0) info(text);
}

int InstallLog::send(INSTALLMESSAGE kind, const std::wstring& text) const {
  MsiHandle record(MsiCreateRecord(1));
  if (!record) return -1;
  // Field 0 is the template; "[1]" shows field 1 as it is, brackets in it included.
  MsiRecordSetStringW(record.get(), 0, L"[1]");
  MsiRecordSetStringW(record.get(), 1, text.c_str());
  return MsiProcessMessage(install_, kind, record.get());
}

}  // namespace qorb_setup
