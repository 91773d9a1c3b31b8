#!/usr/bin/env python3
"""ctest_skips.py JUNIT: lists every test that a CTest run (its --output-junit file) skipped,
with the reason the test gave: CTest tests that did not run, and GoogleTest cases that a
program running as one CTest test skipped. Prints nothing when nothing was skipped."""
import re
import sys
import xml.etree.ElementTree as ET

GTEST_SKIPPED = re.compile(r"^\[  SKIPPED \] (\S+) \(\d+ ms\)$")


def last_line(text):
    lines = [line.strip() for line in text.splitlines() if line.strip()]
    return lines[-1] if lines else "(it gave no reason)"


def gtest_skips(text):
    """(case, reason) of each case skipped in one program's output: GoogleTest prints
    "file:line: Skipped", the message, then "[  SKIPPED ] case (n ms)"."""
    skips, reason = [], []
    collecting = False
    for line in text.replace("\r", "").splitlines():
        match = GTEST_SKIPPED.match(line)
        if match:
            skips.append((match.group(1), " ".join(reason) or "(it gave no reason)"))
            reason, collecting = [], False
        elif re.search(r": Skipped$", line):
            reason, collecting = [], True
        elif line.startswith("[ RUN      ]"):
            reason, collecting = [], False
        elif collecting and line.strip():
            reason.append(line.strip())
    return skips


def main(path):
    skipped = []
    for case in ET.parse(path).getroot().iter("testcase"):
        name = case.get("name")
        output = case.findtext("system-out") or ""
        status = case.get("status")
        if status == "disabled":
            skipped.append((name, "disabled"))
        elif status == "notrun":
            cases = gtest_skips(output)
            skipped.append((name, cases[0][1] if cases else last_line(output)))
        else:
            skipped += [(f"{name}: {c}", why) for c, why in gtest_skips(output)]
    for name, why in skipped:
        print(f"  {name}: {why}")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: ctest_skips.py JUNIT")
    sys.exit(main(sys.argv[1]))
