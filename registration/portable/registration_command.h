// The registration program's command line:
//   install DLL            register the DLL's COM server, then write the software module (changed
//                          in place where the store has one): install, repair, and the new
//                          version's install in an upgrade
//   uninstall DLL          the final uninstall: release the module from the driver sessions
//                          that hold it and remove it, then take away the COM registration;
//                          a part that cannot be done is a warning, and the command succeeds
//   upgrade-uninstall DLL  the old version's uninstall inside an upgrade: the COM registration
//                          only, as uninstall does; the module is left to the new version
//   rollback-install DLL   the rollback of a first install: takes back as uninstall does
//   rollback-repair DLL    the rollback of a repair or maintenance run: keeps, or makes again,
//                          the registration and the module, as install does
//   add DLL                write the software module only
//   remove                 remove the software module only
#pragma once

#include <string>
#include <vector>

namespace registration {

enum class Action { kInstall, kUninstall, kUpgradeUninstall, kRollbackInstall, kRollbackRepair, kAdd, kRemove };

struct RegistrationCommand {
  Action action = Action::kRemove;
  std::wstring dllPath;  // empty for remove
};

// The usage text, one line per command, ending in a line feed.
const char* UsageText();

// The command the arguments (program name excluded) give; false with the reason otherwise.
bool ParseRegistrationCommand(const std::vector<std::wstring>& arguments, RegistrationCommand* command,
                              std::string* reason);

}  // namespace registration
