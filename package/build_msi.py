#!/usr/bin/env python3
"""build_msi.py --out MSI --version V --manufacturer M [--define NAME=VALUE]...
    [--file NAME=PATH]... WXS

Builds the driver's package with wixl (x64), then sets in its tables what wixl cannot
write, with msibuild, and checks that each took:
  - the rollback actions' type: wixl has no rollback execution for DLL actions, so they
    come out as plain deferred ones; 3393 = DLL in the Binary table (1), return ignored
    (64), rollback (256), deferred (1024), no impersonation (2048);
  - the feature's attributes: advertising disallowed (8) and no "absent" choice (16), so
    that nothing of the package is ever repaired on demand (wixl drops AllowAdvertise);
  - each carried file's version and languages, read from its own version block (wixl
    writes none, and a hash instead): Windows Installer then replaces an older copy of the
    driver already in place, where it keeps a versioned file over an unversioned one. A
    versioned file has no MsiFileHash row. Every .dll and .exe carried must be versioned.
The product code follows from the version alone, so that the same version built again
is the same product (installing it again repairs) and every other version is another
(installing it upgrades or is refused as a downgrade). Windows Installer compares only
the first three fields of a version, so the fourth must be 0: two versions that differ
only there would be two products it cannot order, installed side by side on one set of
files. Each File row's id is the NAME of the --file that gives its source.
Writes the package beside MSI first and renames it over MSI when it is complete."""
import argparse
import os
import subprocess
import sys
import uuid

from pe_version import read_version

ROLLBACK_ACTIONS = ("RegisterDriverRollback", "UnregisterDriverRollback")
ROLLBACK_TYPE = 3393
FEATURE_ATTRIBUTES = 8 | 16
# Names the product codes of this driver's versions.
PRODUCT_NAMESPACE = uuid.UUID("0f6d3c0e-6a57-4b8e-9d2f-3c1b7e4a5d60")


def version_problem(version):
    fields = version.split(".")
    if len(fields) != 4 or not all(f.isdigit() and int(f) <= 65535 for f in fields[:3]) \
            or not fields[3].isdigit():
        return "version %r is not a.b.c.d" % version
    if int(fields[0]) > 255:
        return "version %r: Windows Installer takes a first field of at most 255" % version
    if int(fields[3]) != 0:
        return ("version %s: the fourth field must be 0; Windows Installer compares only the "
                "first three, so raise the third" % version)
    return None


def product_code(version):
    # Named by the three fields Windows Installer compares, with the fourth as 0: the same
    # name, and so the same code, as the versions built before the fourth was pinned.
    compared = ".".join(version.split(".")[:3] + ["0"])
    return str(uuid.uuid5(PRODUCT_NAMESPACE, "QORBRTDSimulator " + compared)).upper()


def run(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise RuntimeError("%s failed (%d):\n%s" % (command[0], result.returncode, result.stdout))
    return result.stdout


def table(msi, name):
    rows = run(["msiinfo", "export", msi, name]).splitlines()[3:]
    return [row.split("\t") for row in rows]


def file_versions(msi, sources):
    """{File id: (version, languages)} of the package's versioned files, read from SOURCES
    ({File id: path})."""
    versions = {}
    for row in table(msi, "File"):
        name, file_name = row[0], row[2].split("|")[-1]
        if name not in sources:
            raise RuntimeError("file %s (%s) was given by no --file %s=PATH" % (name, file_name, name))
        try:
            found = read_version(sources[name])
        except ValueError as e:
            raise RuntimeError(str(e))
        if found:
            versions[name] = found
        elif file_name.lower().endswith((".dll", ".exe")):
            raise RuntimeError("%s (%s) has no version block" % (file_name, sources[name]))
    return versions


def patch(msi, sources):
    queries = ["UPDATE `CustomAction` SET `Type` = %d WHERE `Action` = '%s'" % (ROLLBACK_TYPE, a)
               for a in ROLLBACK_ACTIONS]
    queries.append("UPDATE `Feature` SET `Attributes` = %d WHERE `Feature` = 'Driver'"
                   % FEATURE_ATTRIBUTES)
    versions = file_versions(msi, sources)
    for name, (version, languages) in sorted(versions.items()):
        queries.append("UPDATE `File` SET `Version` = '%s', `Language` = '%s' WHERE `File` = '%s'"
                       % (version, ",".join(languages), name))
        queries.append("DELETE FROM `MsiFileHash` WHERE `File_` = '%s'" % name)
    for query in queries:
        run(["msibuild", msi, "-q", query])
    types = {row[0]: int(row[1]) for row in table(msi, "CustomAction")}
    for action in ROLLBACK_ACTIONS:
        if types.get(action) != ROLLBACK_TYPE:
            raise RuntimeError("%s: type %s, not %d" % (action, types.get(action), ROLLBACK_TYPE))
    attributes = {row[0]: int(row[7]) for row in table(msi, "Feature")}
    if attributes.get("Driver") != FEATURE_ATTRIBUTES:
        raise RuntimeError("feature Driver: attributes %s" % attributes.get("Driver"))
    written = {row[0]: (row[4], row[5]) for row in table(msi, "File")}
    hashed = {row[0] for row in table(msi, "MsiFileHash")}
    for name, (version, languages) in versions.items():
        if written.get(name) != (version, ",".join(languages)) or name in hashed:
            raise RuntimeError("file %s: version and languages %s, hashed %s"
                               % (name, written.get(name), name in hashed))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--manufacturer", required=True)
    parser.add_argument("--define", action="append", default=[])
    # NAME=PATH: a file the package carries; wixl finds a source file only by a path
    # relative to the folder it runs in, so each is given so.
    parser.add_argument("--file", action="append", default=[])
    parser.add_argument("wxs")
    args = parser.parse_args()
    partial = args.out + ".partial"
    problem = version_problem(args.version)
    if problem:
        sys.stderr.write("build_msi: %s\n" % problem)
        return 1
    sources = {}
    defines = ["Version=" + args.version, "Manufacturer=" + args.manufacturer,
               "ProductCode=" + product_code(args.version)] + args.define
    for item in args.file:
        name, _, path = item.partition("=")
        if not os.path.isfile(path):
            sys.stderr.write("build_msi: no file %s for %s\n" % (path, name))
            return 1
        defines.append("%s=%s" % (name, os.path.relpath(path)))
        sources[name] = path
    command = ["wixl", "-a", "x64", "-o", partial]
    for define in defines:
        command += ["-D", define]
    try:
        if os.path.exists(partial):
            os.remove(partial)
        run(command + [args.wxs])
        patch(partial, sources)
        os.replace(partial, args.out)
    except (RuntimeError, OSError) as e:
        if os.path.exists(partial):
            os.remove(partial)
        sys.stderr.write("build_msi: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
