#!/usr/bin/env python3
"""build_msi.py --out MSI --version V --manufacturer M [--define NAME=VALUE]...
    [--file NAME=PATH]... WXS

Builds the driver's package with wixl (x64), then sets in its tables what wixl cannot
write, with msibuild, and checks that each took:
  - the rollback actions' type: wixl has no rollback execution for DLL actions, so they
    come out as plain deferred ones; 3393 = DLL in the Binary table (1), return ignored
    (64), rollback (256), deferred (1024), no impersonation (2048);
  - the feature's attributes: advertising disallowed (8) and no "absent" choice (16), so
    that nothing of the package is ever repaired on demand (wixl drops AllowAdvertise).
The product code follows from the version alone, so that the same version built again
is the same product (installing it again repairs) and every other version is another
(installing it upgrades or is refused as a downgrade).
Writes the package beside MSI first and renames it over MSI when it is complete."""
import argparse
import os
import subprocess
import sys
import uuid

ROLLBACK_ACTIONS = ("RegisterDriverRollback", "UnregisterDriverRollback")
ROLLBACK_TYPE = 3393
FEATURE_ATTRIBUTES = 8 | 16
# Names the product codes of this driver's versions.
PRODUCT_NAMESPACE = uuid.UUID("0f6d3c0e-6a57-4b8e-9d2f-3c1b7e4a5d60")


def product_code(version):
    return str(uuid.uuid5(PRODUCT_NAMESPACE, "QORBRTDSimulator " + version)).upper()


def run(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise RuntimeError("%s failed (%d):\n%s" % (command[0], result.returncode, result.stdout))
    return result.stdout


def table(msi, name):
    rows = run(["msiinfo", "export", msi, name]).splitlines()[3:]
    return [row.split("\t") for row in rows]


def patch(msi):
    queries = ["UPDATE `CustomAction` SET `Type` = %d WHERE `Action` = '%s'" % (ROLLBACK_TYPE, a)
               for a in ROLLBACK_ACTIONS]
    queries.append("UPDATE `Feature` SET `Attributes` = %d WHERE `Feature` = 'Driver'"
                   % FEATURE_ATTRIBUTES)
    for query in queries:
        run(["msibuild", msi, "-q", query])
    types = {row[0]: int(row[1]) for row in table(msi, "CustomAction")}
    for action in ROLLBACK_ACTIONS:
        if types.get(action) != ROLLBACK_TYPE:
            raise RuntimeError("%s: type %s, not %d" % (action, types.get(action), ROLLBACK_TYPE))
    attributes = {row[0]: int(row[7]) for row in table(msi, "Feature")}
    if attributes.get("Driver") != FEATURE_ATTRIBUTES:
        raise RuntimeError("feature Driver: attributes %s" % attributes.get("Driver"))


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
    defines = ["Version=" + args.version, "Manufacturer=" + args.manufacturer,
               "ProductCode=" + product_code(args.version)] + args.define
    for item in args.file:
        name, _, path = item.partition("=")
        if not os.path.isfile(path):
            sys.stderr.write("build_msi: no file %s for %s\n" % (path, name))
            return 1
        defines.append("%s=%s" % (name, os.path.relpath(path)))
    command = ["wixl", "-a", "x64", "-o", partial]
    for define in defines:
        command += ["-D", define]
    try:
        if os.path.exists(partial):
            os.remove(partial)
        run(command + [args.wxs])
        patch(partial)
        os.replace(partial, args.out)
    except (RuntimeError, OSError) as e:
        if os.path.exists(partial):
            os.remove(partial)
        sys.stderr.write("build_msi: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
