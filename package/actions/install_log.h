// What a custom action tells the installer: lines for the log, and the one error that the
// installer shows in its UI and writes to its log before it fails the install.
#pragma once
#include <windows.h>
#include <msi.h>
#include <msiquery.h>
#include <string>

namespace qorb_setup {

class InstallLog {
 public:
  explicit InstallLog(MSIHANDLE install) : install_(install) {}
  void info(const std::wstring& text) const;
  // The text in field 1 of a record with no template: the installer shows it as it is,
  // and it is in the log whatever the UI level.
  void error(const std::wstring& text) const;

 private:
  // The installer's answer: a button where its UI showed the message, 0 where it did not.
  int send(INSTALLMESSAGE kind, const std::wstring& text) const;
  MSIHANDLE install_;
};

}  // namespace qorb_setup
