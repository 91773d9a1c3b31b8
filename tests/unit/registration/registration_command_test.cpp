// The registration program's command line and its failure line, as tables of cases.
#include <gtest/gtest.h>

#include "registration/portable/failure_line.h"
#include "registration/portable/module_values.h"
#include "registration/portable/registration_command.h"

namespace registration {
namespace {

// One command line and its expected outcome. In refused rows the action and path are only fillers,
// because the test compares them only when the command is accepted.
struct CommandCase {
  std::vector<std::wstring> arguments;
  bool accepted;
  Action action;
  std::wstring dll;
};

// The rows fix three rules. The action word is matched with its case, so "Install" is refused.
// "remove" takes no path. The other actions take exactly one path, which may not be empty, so both
// "install" alone and "add" with two paths fail.
TEST(RegistrationCommand, TableOfCommandLines) {
  const CommandCase cases[] = {
      {{L"install", L"C:\\IVI\\Bin\\QORBRTDSimulator.dll"}, true, Action::kInstall, L"C:\\IVI\\Bin\\QORBRTDSimulator.dll"},
      {{L"uninstall", L"C:\\d.dll"}, true, Action::kUninstall, L"C:\\d.dll"},
      {{L"add", L"C:\\d.dll"}, true, Action::kAdd, L"C:\\d.dll"},
      {{L"upgrade-uninstall", L"C:\\d.dll"}, true, Action::kUpgradeUninstall, L"C:\\d.dll"},
      {{L"rollback-install", L"C:\\d.dll"}, true, Action::kRollbackInstall, L"C:\\d.dll"},
      {{L"rollback-repair", L"C:\\d.dll"}, true, Action::kRollbackRepair, L"C:\\d.dll"},
      {{L"rollback-repair"}, false, Action::kRemove, L""},
      {{L"rollback", L"C:\\d.dll"}, false, Action::kRemove, L""},
      {{L"remove"}, true, Action::kRemove, L""},
      {{}, false, Action::kRemove, L""},
      {{L"install"}, false, Action::kRemove, L""},
      {{L"install", L""}, false, Action::kRemove, L""},
      {{L"add", L"a.dll", L"b.dll"}, false, Action::kRemove, L""},
      {{L"remove", L"a.dll"}, false, Action::kRemove, L""},
      {{L"Install", L"a.dll"}, false, Action::kRemove, L""},
      {{L"register", L"a.dll"}, false, Action::kRemove, L""},
  };
  for (const CommandCase& c : cases) {
    // Narrows the action word one character at a time for the trace. That is enough here because
    // the words in the table are plain ASCII.
    SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : std::string(c.arguments[0].begin(), c.arguments[0].end()));
    RegistrationCommand command;
    std::string reason;
    const bool accepted = ParseRegistrationCommand(c.arguments, &command, &reason);
    EXPECT_EQ(accepted, c.accepted);
    if (accepted) {
      EXPECT_EQ(command.action, c.action);
      EXPECT_EQ(command.dllPath, c.dll);
    } else {
      // A refusal must give a reason, but its wording is left open.
      EXPECT_FALSE(reason.empty());
    }
  }
}

TEST(RegistrationFailureLine, OneLineWithCodeAndText) {
  // The code is printed as 0x and eight digits, and the line break at the end of the text is
  // replaced by a single newline.
  EXPECT_EQ(FailureLine("writing the master store C:\\s.xml (Serialize)", 0x80041202u, "Serialize failed\r\n"),
            "QORBRTDSimulatorRegister: writing the master store C:\\s.xml (Serialize): 0x80041202 Serialize failed\n");
  // With no text the line ends right after the code, with no trailing blank.
  EXPECT_EQ(FailureLine("x", 0x80040154u, ""), "QORBRTDSimulatorRegister: x: 0x80040154\n");
  // Line breaks inside either part become blanks so that the output stays on one line. The
  // carriage return and the newline are replaced one by one, which is why two blanks stand between
  // c and d, while the tab and blank at the end are dropped.
  EXPECT_EQ(FailureLine("a\nb", 0x1u, "c\r\nd\t "), "QORBRTDSimulatorRegister: a b: 0x00000001 c  d\n");
}

// A backslash, a forward slash and the colon after a drive letter each end the folder part. A path
// with none of them is returned unchanged.
TEST(RegistrationModuleValues, FileNameOfAPath) {
  EXPECT_EQ(FileNameOf(L"C:\\Program Files\\IVI\\Bin\\QORBRTDSimulator.dll"), L"QORBRTDSimulator.dll");
  EXPECT_EQ(FileNameOf(L"Z:/tmp/x/QORBRTDSimulator.dll"), L"QORBRTDSimulator.dll");
  EXPECT_EQ(FileNameOf(L"C:QORBRTDSimulator.dll"), L"QORBRTDSimulator.dll");
  EXPECT_EQ(FileNameOf(L"QORBRTDSimulator.dll"), L"QORBRTDSimulator.dll");
}

}  // namespace
}  // namespace registration
