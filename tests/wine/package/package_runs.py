#!/usr/bin/env python3
"""The package's tables as the installer reads them (with msiinfo), and the command each of
its deferred registration actions runs in each kind of run, as the installer would pick it:
the action's own condition and that of the Set* action that gives it its data, evaluated
with the properties the installer sets in that run.
    package_runs.py MSI RUN ACTION   prints the registration program's arguments that ACTION
                                     runs with in RUN (a key of RUNS); status 1 when it does
                                     not run there."""
import os
import re
import subprocess
import sys
import tempfile

DEFERRED = ("RegisterDriver", "RegisterDriverRollback", "UnregisterDriver", "UnregisterDriverRollback")
# The registration program's arguments for the old version's uninstall inside an upgrade.
UPGRADE_UNINSTALL = "upgrade-uninstall"
# The runs of the package, by the properties the installer sets in each, and the arguments
# each deferred action runs the registration program with (None: the action does not run).
# A rollback puts back what was there before the run: a first install's takes back; in an
# upgrade, the new version's takes back its registration but leaves the module (the old
# version's uninstall left it, and that uninstall's own rollback sets it back); a repair's
# makes the registration and the module again; an uninstall's registers again.
RUNS = {
    "first install": ({}, ("install", "rollback-install", None, None)),
    "upgrade install": ({"OLDERVERSIONFOUND": "{0}"}, ("install", UPGRADE_UNINSTALL, None, None)),
    "repair": ({"Installed": "1", "REINSTALL": "ALL"}, ("install", "rollback-repair", None, None)),
    "maintenance": ({"Installed": "1"}, ("install", "rollback-repair", None, None)),
    "final uninstall": ({"Installed": "1", "REMOVE": "ALL"}, (None, None, "uninstall", "install")),
    "upgrade uninstall": ({"Installed": "1", "REMOVE": "ALL", "UPGRADINGPRODUCTCODE": "{1}"},
                          (None, None, UPGRADE_UNINSTALL, "install")),
}


class Package:
    def __init__(self, msi):
        self.msi = os.path.abspath(msi)
        self._tables = {}

    def msiinfo(self, *args):
        # In a folder of its own: exporting a table of streams (Binary) writes them there.
        with tempfile.TemporaryDirectory() as scratch:
            return subprocess.run(["msiinfo"] + list(args), stdout=subprocess.PIPE, cwd=scratch,
                                  stderr=subprocess.DEVNULL, text=True, check=True).stdout

    def table(self, name):
        if name not in self._tables:
            rows = []
            if name in self.msiinfo("tables", self.msi).split():
                header, _, _, *lines = self.msiinfo("export", self.msi, name).splitlines()
                columns = header.split("\t")
                rows = [dict(zip(columns, line.split("\t"))) for line in lines]
            self._tables[name] = rows
        return self._tables[name]

    def sequence(self, name="InstallExecuteSequence"):
        return {row["Action"]: (int(row["Sequence"]), row["Condition"]) for row in self.table(name)}

    def setters(self):
        """The Set* actions that give a deferred action its data."""
        return [row for row in self.table("CustomAction")
                if row["Action"].startswith("Set") and row["Source"] in DEFERRED]

    def chosen(self, run, action):
        """(whether ACTION runs in RUN, the Set* rows whose conditions hold there)."""
        properties = RUNS[run][0]
        seq = self.sequence()
        runs = action in seq and condition_holds(seq[action][1], properties)
        chosen = [row for row in self.setters() if row["Source"] == action and row["Action"] in seq
                  and condition_holds(seq[row["Action"]][1], properties)]
        return runs, chosen


def condition_holds(condition, properties):
    """A Windows Installer condition of properties (PROPERTY, PROPERTY="text", ~= for a
    case-blind comparison, <>), AND, OR, NOT and brackets, evaluated with PROPERTIES
    (unset: empty)."""
    if not condition:
        return True
    tokens = re.findall(r'"[^"]*"|~=|<>|=|\(|\)|[A-Za-z_][A-Za-z0-9_.]*', condition)
    if "".join(tokens) != re.sub(r"\s+", "", condition):
        raise ValueError("condition %r holds what this test cannot read" % condition)
    python, i = [], 0
    while i < len(tokens):
        token = tokens[i]
        if token in ("AND", "OR", "NOT"):
            python.append(token.lower())
        elif token in ("(", ")"):
            python.append(token)
        elif i + 2 < len(tokens) and tokens[i + 1] in ("=", "~=", "<>") and tokens[i + 2][0] == '"':
            value, text = properties.get(token, ""), tokens[i + 2][1:-1]
            if tokens[i + 1] == "~=":
                value, text = value.upper(), text.upper()
            python.append(repr(value != text if tokens[i + 1] == "<>" else value == text))
            i += 2
        elif re.match(r"[A-Za-z_]", token):
            python.append(repr(bool(properties.get(token, ""))))
        else:
            raise ValueError("condition %r: cannot read %r" % (condition, token))
        i += 1
    return bool(eval(" ".join(python), {"__builtins__": {}}))


def main(argv):
    if len(argv) != 3 or argv[1] not in RUNS or argv[2] not in DEFERRED:
        sys.stderr.write("usage: package_runs.py MSI RUN ACTION (RUN one of %s)\n" % ", ".join(RUNS))
        return 2
    runs, chosen = Package(argv[0]).chosen(argv[1], argv[2])
    if not runs:
        return 1
    if len(chosen) != 1:
        sys.stderr.write("package_runs: %s in %s gets its data from %d actions\n"
                         % (argv[2], argv[1], len(chosen)))
        return 2
    print(chosen[0]["Target"].partition("|")[0])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
