#!/usr/bin/env bash
# wine_output_test.sh WINE_ENV FIXTURES: wine_output leaves out the Wine launcher's notice in
# both its forms, and keeps every other line: Wine's, the program's, and lines that only
# look like parts of the notice. Each FIXTURES/NAME.err comes out as FIXTURES/NAME.expected.
set -u
env_script=$1 fixtures=$2
. "$env_script"
status=0
count=0
for err in "$fixtures"/*.err; do
  expected=${err%.err}.expected
  if ! diff -u "$expected" <(wine_output "$err") >&2; then
    echo "FAIL: wine_output $(basename "$err") differs from $(basename "$expected") (above)" >&2
    status=1
  fi
  count=$((count + 1))
done
[ "$count" -gt 0 ] || { echo "FAIL: no fixture in $fixtures" >&2; exit 1; }
[ $status -eq 0 ] && echo "wine_output keeps all but the notice in each fixture of $fixtures"
exit $status
