// The registration program's command line:
//   install DLL     register the DLL's COM server, then add the software module
//   uninstall DLL   remove the software module, then unregister the DLL's COM server
//   add DLL         add the software module only
//   remove          remove the software module only
#pragma once

#include <string>
#include <vector>

namespace registration {

enum class Action { kInstall, kUninstall, kAdd, kRemove };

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
