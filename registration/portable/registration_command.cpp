/*
 * Turns the argument list into a RegistrationCommand by way of one table that holds each command
 * word, its action and whether a DLL path follows. The parser looks up the first argument, then
 * checks the count and the path against the entry found. Nothing here touches the file system, so
 * a path that names no file still parses.
 */
#include "registration/portable/registration_command.h"

namespace registration {

namespace {

struct ActionEntry {
  const wchar_t* word;
  Action action;
  bool takesDll;
};

constexpr ActionEntry kActions[] = {
    {L"install", Action::kInstall, true},
    {L"uninstall", Action::kUninstall, true},
    {L"upgrade-uninstall", Action::kUpgradeUninstall, true},
    {L"rollback-install", Action::kRollbackInstall, true},
    {L"rollback-repair", Action::kRollbackRepair, true},
    {L"add", Action::kAdd, true},
    {L"remove", Action::kRemove, false},
};

// The comparison is exact and case-sensitive: "Install" finds nothing. The pointer returned is
// into the static table, so it stays valid.
const ActionEntry* FindAction(const std::wstring& word) {
  for (const ActionEntry& entry : kActions) {
    if (word == entry.word) return &entry;
  }
  return nullptr;
}

}  // namespace

const char* UsageText() {
  return "usage: QORBRTDSimulatorRegister install DLL            register DLL, then add or update its software module\n"
         "       QORBRTDSimulatorRegister uninstall DLL          release and remove the software module, unregister DLL\n"
         "       QORBRTDSimulatorRegister upgrade-uninstall DLL  unregister DLL, leaving the software module to the upgrade\n"
         "       QORBRTDSimulatorRegister rollback-install DLL   take back a first install, as uninstall does\n"
         "       QORBRTDSimulatorRegister rollback-repair DLL    keep or make again what a repair found, as install does\n"
         "       QORBRTDSimulatorRegister add DLL                add or update the software module of DLL in the master store\n"
         "       QORBRTDSimulatorRegister remove                 release and remove the software module from the master store\n"
         "DLL is the full path of QORBRTDSimulator.dll. The uninstall commands succeed whatever they\n"
         "could not take away, with a warning line for each such part.\n";
}

bool ParseRegistrationCommand(const std::vector<std::wstring>& arguments, RegistrationCommand* command,
                              std::string* reason) {
  if (arguments.empty()) {
    *reason = "no command given";
    return false;
  }
  const ActionEntry* entry = FindAction(arguments[0]);
  if (entry == nullptr) {
    *reason = "unknown command";
    return false;
  }
  // The count includes the command word: "install" needs 2 arguments, "remove" exactly 1, so
  // "remove x.dll" is refused instead of having its path ignored.
  const std::size_t expected = entry->takesDll ? 2 : 1;
  if (arguments.size() != expected) {
    *reason = entry->takesDll ? "the command takes the driver DLL's path" : "the command takes no argument";
    return false;
  }
  if (entry->takesDll && arguments[1].empty()) {
    *reason = "the driver DLL's path is empty";
    return false;
  }
  // The caller's command is written only once every check has passed; after a false return it
  // holds what it held before.
  command->action = entry->action;
  // Cleared for a command without a path, so that a reused RegistrationCommand keeps none from an
  // earlier parse.
  command->dllPath = entry->takesDll ? arguments[1] : std::wstring();
  return true;
}

}  // namespace registration
