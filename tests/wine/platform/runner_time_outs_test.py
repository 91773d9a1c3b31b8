#!/usr/bin/env python3
"""runner_time_outs_test.py BUILD_DIR: every test of the build has a time-out, and its runner
is told the same one (QORB_TEST_TIMEOUT, set with it by qorb_test_timeout), so that a program
that hangs is stopped and shown by its runner before CTest kills it with its runner."""
import json
import subprocess
import sys


def main(build_dir):
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build_dir, check=True,
                             capture_output=True, text=True, timeout=60)
    faults = []
    tests = json.loads(listing.stdout)["tests"]
    for test in tests:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        timeout = properties.get("TIMEOUT")
        told = [v.split("=", 1)[1] for v in properties.get("ENVIRONMENT", [])
                if v.startswith("QORB_TEST_TIMEOUT=")]
        if timeout is None:
            faults.append(f"{test['name']}: no time-out (set it with qorb_test_timeout)")
        elif told != [str(int(timeout))]:
            faults.append(f"{test['name']}: time-out {timeout} s, its runner told {told or 'nothing'}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults or not tests:
        print("FAIL: a runner that is not told its test's time-out cannot stop a program before it"
              if tests else "FAIL: CTest listed no tests", file=sys.stderr)
        return 1
    print("every test tells its runner its time-out")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
