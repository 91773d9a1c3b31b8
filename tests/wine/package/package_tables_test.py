#!/usr/bin/env python3
"""package_tables_test.py PACKAGE_DIR VERSION PUBLISHER: the tables of the built package
(read with msiinfo), checked against what the installer must do. Each row of CHECKS is
one property of the package; all are run and their failures printed."""
import os
import sys

from package_runs import DEFERRED, RUNS, Package

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from check_list import run_checks  # noqa: E402 (tests/wine/check_list.py)

package_dir, version, publisher = sys.argv[1:4]
msi = os.path.abspath(os.path.join(package_dir, "QORBRTDSimulator-%s-x64.msi" % version))
package = Package(msi)
table, sequence = package.table, package.sequence


def rows_by(name, key):
    return {row[key]: row for row in table(name)}


def summary():
    return dict(line.split(": ", 1) for line in package.msiinfo("suminfo", msi).splitlines()
                if ": " in line)


INSTALL = 'NOT (REMOVE~="ALL")'
REMOVE = 'REMOVE~="ALL"'
DIRECTORIES = {  # id: (parent, name)
    "IVIROOT": "TARGETDIR", "BINDIR": "IVIROOT", "INCLUDEDIR": "IVIROOT",
    "LIBX64DIR": "IVIROOT", "LIBMSCDIR": "LIBX64DIR", "DRIVERSDIR": "IVIROOT",
    "DRIVERDIR": "DRIVERSDIR",
}
FILES = {  # file name: directory
    "QORBRTDSimulator.dll": "BINDIR", "QORBRTDSimulator.h": "INCLUDEDIR",
    "QORBRTDSimulator.lib": "LIBMSCDIR", "Readme.txt": "DRIVERDIR",
    "c_example_client.c": "DRIVERDIR", "com_example_client.cpp": "DRIVERDIR",
    "QORBRTDSimulatorRegister.exe": "DRIVERDIR", "QORBRTDSimulator.chm": "DRIVERDIR",
}
# The one registry value the package writes itself: HTML Help's entry for the help file,
# by which the bare name in the error information finds it (root 2: HKLM).
REGISTRY = [("2", "SOFTWARE\\Microsoft\\Windows\\HTML Help", "QORBRTDSimulator.chm",
             "[DRIVERDIR]", "HelpFile")]
FOLDER_NAMES = {"BINDIR": "Bin", "INCLUDEDIR": "Include", "LIBX64DIR": "Lib_x64",
                "LIBMSCDIR": "msc", "DRIVERSDIR": "Drivers", "DRIVERDIR": "QORBRTDSimulator"}
# Action: (type, source, target)
ACTIONS = {
    "CheckPrerequisites": (1, "SetupActions", "CheckPrerequisites"),
    # Only the install's registration may fail the run; an uninstall and the rollbacks
    # log a failure as a warning and go on.
    "RegisterDriver": (3073, "SetupActions", "RunRegistration"),
    "UnregisterDriver": (3073, "SetupActions", "RunRegistrationOrWarn"),
    "RegisterDriverRollback": (3393, "SetupActions", "RunRegistrationOrWarn"),
    "UnregisterDriverRollback": (3393, "SetupActions", "RunRegistrationOrWarn"),
}
# (earlier, later): in the execute sequence, the first runs before the second.
ORDER = [
    ("FindRelatedProducts", "CheckPrerequisites"), ("AppSearch", "SetIviRoot"),
    ("SetIviRoot", "CheckPrerequisites"), ("CheckPrerequisites", "CostInitialize"),
    ("CostFinalize", "SetRegisterDriver"), ("CostFinalize", "SetUnregisterDriver"),
    ("RemoveExistingProducts", "InstallFiles"), ("RemoveExistingProducts", "RegisterDriver"),
    ("InstallInitialize", "RemoveExistingProducts"),
    ("RemoveExistingProducts", "UnregisterDriver"),
    ("InstallInitialize", "UnregisterDriverRollback"),
    ("UnregisterDriverRollback", "UnregisterDriver"), ("UnregisterDriver", "RemoveFiles"),
    ("InstallFiles", "RegisterDriverRollback"), ("PublishProduct", "RegisterDriverRollback"),
    ("RegisterDriverRollback", "RegisterDriver"), ("RegisterDriver", "InstallFinalize"),
]
CONDITIONS = {
    "CheckPrerequisites": INSTALL, "RegisterDriver": INSTALL, "RegisterDriverRollback": INSTALL,
    "UnregisterDriver": REMOVE, "UnregisterDriverRollback": REMOVE, "SetIviRoot": "IVIROOTSEARCH",
}




def check_only_package():
    found = sorted(os.listdir(package_dir))
    want = [os.path.basename(msi)]
    return [] if found == want else ["%s holds %s, not only %s" % (package_dir, found, want)]


def check_summary():
    info = summary()
    return [] if info.get("Template") == "x64;1033" else ["summary template %r" % info.get("Template")]


def check_properties():
    props = rows_by("Property", "Property")
    want = {"ALLUSERS": "1", "ProductVersion": version, "Manufacturer": publisher}
    problems = ["property %s = %r, not %r" % (k, props.get(k, {}).get("Value"), v)
                for k, v in want.items() if props.get(k, {}).get("Value") != v]
    if "QORBRTDSimulator" not in props.get("ProductName", {}).get("Value", ""):
        problems.append("ProductName lacks QORBRTDSimulator")
    secure = props.get("SecureCustomProperties", {}).get("Value", "").split(";")
    problems += ["%s not a secure property" % p for p in ("NEWERVERSIONFOUND", "OLDERVERSIONFOUND")
                 if p not in secure]
    return problems


def check_root_search():
    locator = table("RegLocator")
    ok = [r for r in locator if r["Key"] == "SOFTWARE\\IVI" and r["Name"] == "IviStandardRootDir"
          and r["Root"] == "2" and int(r["Type"]) & 16]
    search = [r for r in table("AppSearch") if r["Property"] == "IVIROOTSEARCH"]
    return [] if ok and search else ["IVIROOTSEARCH is not read from HKLM\\SOFTWARE\\IVI (64-bit view)"]


def check_directories():
    dirs = rows_by("Directory", "Directory")
    problems = []
    for key, parent in DIRECTORIES.items():
        row = dirs.get(key)
        if not row or row["Directory_Parent"] != parent:
            problems.append("directory %s not below %s" % (key, parent))
        elif key in FOLDER_NAMES and row["DefaultDir"].split("|")[-1] != FOLDER_NAMES[key]:
            problems.append("directory %s named %s" % (key, row["DefaultDir"]))
    return problems


def check_files():
    components = rows_by("Component", "Component")
    problems = []
    files = {row["FileName"].split("|")[-1]: row for row in table("File")}
    if set(files) != set(FILES):
        problems.append("files %s, not %s" % (sorted(files), sorted(FILES)))
    for name, directory in FILES.items():
        row = files.get(name)
        if row and components[row["Component_"]]["Directory_"] != directory:
            problems.append("%s goes to %s" % (name, components[row["Component_"]]["Directory_"]))
    for row in components.values():
        if row["Directory_"] == "IVIROOT":
            problems.append("component %s writes into the IVI root itself" % row["Component"])
        if not int(row["Attributes"]) & 256:
            problems.append("component %s is not 64-bit" % row["Component"])
    return problems


VERSIONED = ("QORBRTDSimulator.dll", "QORBRTDSimulatorRegister.exe")


def check_versioned_files():
    # Without a version, Windows Installer takes a file for unversioned and keeps an older
    # versioned copy of the driver already in Bin; a versioned file has no hash row.
    files = {row["FileName"].split("|")[-1]: row for row in table("File")}
    hashed = {row["File_"] for row in table("MsiFileHash")}
    problems = []
    for name, row in files.items():
        if name in VERSIONED:
            if (row["Version"], row["Language"]) != (version, "1033"):
                problems.append("%s: version %r, language %r, not %r, 1033"
                                % (name, row["Version"], row["Language"], version))
            if row["File"] in hashed:
                problems.append("%s has a hash row" % name)
        elif row["Version"]:
            problems.append("%s has a version, %r" % (name, row["Version"]))
    return problems


def check_only_driver_folder_made():
    made = {row["Directory_"] for row in table("CreateFolder")}
    removed = {row["DirProperty"] for row in table("RemoveFile") if not row["FileName"]}
    problems = ["folder %s created" % d for d in made - {"DRIVERDIR"}]
    problems += ["folder %s removed" % d for d in removed - {"DRIVERDIR"}]
    return problems


def check_registration_tables():
    # COM registration is the DLL's own (its DllRegisterServer, run by the registration
    # program), and nothing is advertised, so nothing can trigger a repair on demand. The
    # package writes only HTML Help's value for its help file.
    tables = ["Class", "TypeLib", "ProgId", "SelfReg", "Shortcut", "Extension",
              "MIME", "Verb", "AppId", "PublishComponent"]
    problems = ["table %s has rows" % t for t in tables if table(t)]
    registry = [(r["Root"], r["Key"], r["Name"], r["Value"], r["Component_"]) for r in table("Registry")]
    if registry != REGISTRY:
        problems.append("registry rows %s, not %s" % (registry, REGISTRY))
    return problems


def check_feature():
    features = table("Feature")
    if len(features) != 1:
        return ["%d features" % len(features)]
    attributes = int(features[0]["Attributes"])
    return [] if attributes & 8 and attributes & 16 else ["feature attributes %d allow advertising or absence" % attributes]


def check_actions():
    actions = rows_by("CustomAction", "Action")
    problems = []
    for name, (kind, source, target) in ACTIONS.items():
        row = actions.get(name)
        if not row or (int(row["Type"]) & ~2048 if kind == 1 else int(row["Type"])) != kind \
                or row["Source"] != source or row["Target"] != target:
            problems.append("custom action %s: %s" % (name, row))
    for row in actions.values():
        if row["Action"].startswith("Set") and row["Source"] in DEFERRED:
            command, _, rest = row["Target"].partition("|")
            if int(row["Type"]) & 63 != 51 or \
                    rest != "[DRIVERDIR]QORBRTDSimulatorRegister.exe|[BINDIR]QORBRTDSimulator.dll":
                problems.append("data of %s: %s" % (row["Source"], row))
    binaries = {row["Name"] for row in table("Binary")}
    if "SetupActions" not in binaries:
        problems.append("no SetupActions in the Binary table")
    return problems


def check_sequence():
    seq = sequence()
    problems = []
    for first, second in ORDER:
        if first not in seq or second not in seq or seq[first][0] >= seq[second][0]:
            problems.append("%s does not run before %s" % (first, second))
    for action, condition in CONDITIONS.items():
        if seq.get(action, (0, None))[1] != condition:
            problems.append("%s runs on %r" % (action, seq.get(action, (0, None))[1]))
    last = max((s, a) for a, (s, _) in seq.items() if s < seq.get("InstallFinalize", (0,))[0])
    if last[1] != "RegisterDriver":
        problems.append("%s, not RegisterDriver, is the last change before InstallFinalize" % last[1])
    return problems


def check_commands_of_runs():
    # In each run, each deferred action that runs gets its command from exactly one Set*
    # action, which runs after the folders are resolved and before it.
    seq = sequence()
    problems = []
    for run, (_, wanted) in RUNS.items():
        for action, want in zip(DEFERRED, wanted):
            runs, chosen = package.chosen(run, action)
            commands = [row["Target"].partition("|")[0] for row in chosen]
            if want is None:
                if runs:
                    problems.append("%s: %s runs" % (run, action))
                continue
            if not runs:
                problems.append("%s: %s does not run" % (run, action))
            elif commands != [want]:
                problems.append("%s: %s gets %s, not %s" % (run, action, commands or "no command", want))
            elif not seq["CostFinalize"][0] < seq[chosen[0]["Action"]][0] < seq[action][0]:
                problems.append("%s: %s is not set between CostFinalize and %s"
                                % (run, chosen[0]["Action"], action))
    return problems


def check_ui_sequence():
    # With its UI, the folders are resolved in the UI sequence and passed on as they are:
    # the IVI root must be set there too, before CostFinalize, or the files go below C:\.
    seq = sequence("InstallUISequence")
    problems = []
    for first, second in [("AppSearch", "SetIviRoot"), ("SetIviRoot", "CostFinalize")]:
        if first not in seq or second not in seq or seq[first][0] >= seq[second][0]:
            problems.append("UI sequence: %s does not run before %s" % (first, second))
    if seq.get("SetIviRoot", (0, None))[1] != "IVIROOTSEARCH":
        problems.append("UI sequence: SetIviRoot runs on %r" % (seq.get("SetIviRoot", (0, None))[1],))
    return problems


def check_upgrades():
    rows = table("Upgrade")
    older = [r for r in rows if r["ActionProperty"] == "OLDERVERSIONFOUND"]
    newer = [r for r in rows if r["ActionProperty"] == "NEWERVERSIONFOUND"]
    problems = []
    if not older or older[0]["VersionMax"] != version or int(older[0]["Attributes"]) & (2 | 512):
        problems.append("older versions are not removed: %s" % older)
    if not newer or newer[0]["VersionMin"] != version or int(newer[0]["Attributes"]) & 256 \
            or not int(newer[0]["Attributes"]) & 2:
        problems.append("newer versions are not only detected: %s" % newer)
    return problems


CHECKS = [check_only_package, check_summary, check_properties, check_root_search,
          check_directories, check_files, check_versioned_files, check_only_driver_folder_made,
          check_registration_tables, check_feature, check_actions, check_sequence,
          check_commands_of_runs,
          check_ui_sequence, check_upgrades]


if __name__ == "__main__":
    sys.exit(run_checks(CHECKS))
