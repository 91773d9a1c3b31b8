#!/usr/bin/env python3
"""version_fields_test.py ROOT CMAKE: one product per version. Windows Installer compares only the
first three fields of a version, so a version whose fourth field is not 0 is refused where
the build reads it (configure, cmake/QorbVersionRead.cmake) and by the package builder
(package/build_msi.py), before anything is built; a fourth field of 0 is taken."""
import os
import subprocess
import sys
import tempfile

root, cmake = os.path.abspath(sys.argv[1]), sys.argv[2]
RC = """#define QORB_VERSION_NUMBERS 1,2,3,4
#define QORB_VERSION_TEXT "%s"
      VALUE "CompanyName",      "A Publisher"
"""
READ = """include("%s/cmake/QorbVersionRead.cmake")
qorb_read_version("${RC}" version publisher)
message(STATUS "read ${version} ${publisher}")
"""
REFUSAL = "the fourth field must be 0"
# (version, refused)
CASES = [("3.13.11.0", False), ("3.13.11.1", True), ("3.13.12.65535", True), ("1.0.0.0", False)]


def configure(version, scratch):
    rc, script = os.path.join(scratch, "version.rc"), os.path.join(scratch, "read.cmake")
    with open(rc, "w") as f:
        f.write(RC % version)
    with open(script, "w") as f:
        f.write(READ % root)
    run = subprocess.run([cmake, "-DRC=" + rc, "-P", script], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True)
    # CMake wraps a message's lines: compared with its blanks made one.
    return run.returncode, " ".join(run.stdout.split())


def build_msi(version, scratch):
    # Refused before wixl runs: no file needs to exist.
    out = os.path.join(scratch, "p.msi")
    run = subprocess.run([sys.executable, os.path.join(root, "package", "build_msi.py"), "--out", out,
                          "--version", version, "--manufacturer", "A Publisher", "missing.wxs"],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return run.returncode, run.stdout, os.path.exists(out)


def main():
    failed = 0
    for version, refused in CASES:
        with tempfile.TemporaryDirectory() as scratch:
            problems = []
            status, said = configure(version, scratch)
            if refused and (status == 0 or REFUSAL not in said):
                problems.append("configure took it (%d): %s" % (status, said.strip()))
            if not refused and (status != 0 or "read %s A Publisher" % version not in said):
                problems.append("configure did not read it (%d): %s" % (status, said.strip()))
            if refused:
                status, said, made = build_msi(version, scratch)
                if status == 0 or REFUSAL not in said or made:
                    problems.append("build_msi.py took it (%d, package made: %s): %s"
                                    % (status, made, said.strip()))
        for problem in problems:
            print("FAIL %s: %s" % (version, problem))
        if not problems:
            print("ok   %s %s" % (version, "refused" if refused else "taken"))
        failed += bool(problems)
    print("%d passed, %d failed" % (len(CASES) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
