#!/usr/bin/env bash
# register_script_inputs_test.sh ROOT DIST: what tools/register.sh makes of the folder it
# is given and of a registry it cannot read, in the Wine prefix that WINEPREFIX names (a
# test prefix of its own):
# - a folder without the driver DLL fails both ways (status 2, saying so) and registers
#   nothing, the IVI components beside it neither;
# - a folder with the driver alone, on a machine whose IVI components are registered
#   already, registers and unregisters the driver and names each server it leaves out;
# - a class key that reg cannot export (Wine failing to start it, stood in for by a wine
#   on PATH whose `reg export` fails) is an error both ways, never "free" and never a
#   skip; a class key that is absent is free, whatever language the caller's locale asks
#   reg to speak.
set -u
root=$1 dist=$2
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
. "$root/tools/wine-env.sh"
# Found once for every run of register.sh below.
qorb_python_found

class='HKCR\CLSID\{EBC90D48-10D2-4E40-AE35-C993E127B815}'
driver_key='HKCR\QORBRTDSimulator.QORBRTDSimulator'
typelib_dll=IviDriverTypeLib.dll standin_dll=IviConfigServerStandIn.dll driver_dll=QORBRTDSimulator.dll

fail() { echo "FAIL: $*" >&2; exit 1; }
exists() { wine reg query "$1" </dev/null >/dev/null 2>&1; }
expect_line() { grep -qxF "$1" <<<"$out" || fail "no line '$1' in:"$'\n'"$out"; }
register() {
  out=$("$root/tools/register.sh" "$@" 2>&1)
  status=$?
}
expect_status() { [ "$status" -eq "$1" ] || fail "register.sh ${2# } exited $status, not $1:"$'\n'"$out"; }
regsvr32() { wine regsvr32 /s "$@" </dev/null >/dev/null 2>&1 || fail "regsvr32 $*"; }

exists "$class" && fail "a new prefix has the store class registered"
exists "$driver_key" && fail "a new prefix has the driver registered"
work=$(mktemp -d "$(dirname "$dist")/register inputs.XXXXXX") || fail "mktemp"
trap 'rm -rf "$work"' EXIT

# No driver DLL: an empty folder, and one with the IVI components alone.
mkdir "$work/empty" "$work/components"
cp "$dist/$typelib_dll" "$dist/$standin_dll" "$work/components/"
for folder in "$work/empty" "$work/components"; do
  for args in "" -u; do
    register $args "$folder"
    expect_status 2 "$args ($(basename "$folder"))"
    expect_line "register: no $driver_dll in $folder (build the windows flavour first, or name the folder that holds the driver)"
    grep -q '^registered\|^unregistered' <<<"$out" && fail "a folder without the driver registered:"$'\n'"$out"
  done
done
exists "$class" && fail "the stand-in of a folder without the driver was registered"

# The driver alone (with the IVI-C session component it loads), where the IVI components
# are registered already: each left out by name, the driver registered and unregistered.
mkdir "$work/driver"
cp "$dist/$driver_dll" "$dist/IviCShared_64.dll" "$work/driver/"
# The Windows names of the servers, asked of winepath at one start.
mapfile -t names < <(winepath -w "$dist/$typelib_dll" "$dist/$standin_dll" "$work/driver/$driver_dll" 2>/dev/null </dev/null)
[ ${#names[@]} -eq 3 ] || fail "winepath failed"
typelib_path=${names[0]} standin_path=${names[1]} driver_path=${names[2]}
regsvr32 "$typelib_path"
regsvr32 "$standin_path"
for args in "" -u; do
  register $args "$work/driver"
  expect_status 0 "$args (the driver alone)"
  expect_line "skipping $typelib_dll: no such file in $work/driver"
  expect_line "skipping $standin_dll: no such file in $work/driver"
done
grep -qxF "unregistered $driver_path" <<<"$out" || fail "no line 'unregistered $driver_path' in:"$'\n'"$out"
exists "$driver_key" && fail "the driver is still registered"
exists "$class" || fail "unregistering the driver alone took the registered stand-in away"
register "$work/driver"
expect_line "registered $driver_path"
exists "$driver_key" || fail "the driver alone was not registered"
register -u "$work/driver"

# A class key that reg cannot export.
mkdir "$work/bin"
cat >"$work/bin/wine" <<'EOF'
#!/usr/bin/env bash
# Wine failing to start `reg export`; everything else runs in the real one.
if [ "${1:-}" = reg ] && [ "${2:-}" = export ]; then
  echo "wine: could not load kernel32.dll, status c0000135" >&2
  exit 1
fi
exec "$QORB_TEST_REAL_WINE" "$@"
EOF
chmod +x "$work/bin/wine"
QORB_TEST_REAL_WINE=$(type -P wine) || fail "no wine on PATH"
export QORB_TEST_REAL_WINE
cannot_read="register: cannot read $class (reg export failed)"

# Unregistering: the stand-in, registered, is left as it is, as an error.
out=$(PATH=$work/bin:$PATH "$root/tools/register.sh" -u "$dist" 2>&1)
status=$?
expect_status 1 "-u (the class key unreadable)"
expect_line "$cannot_read: $standin_dll left as it is"
grep -q "^skipping $standin_dll\|^unregistered $standin_path" <<<"$out" &&
  fail "the stand-in was taken as unregistered or skipped:"$'\n'"$out"
exists "$class" || fail "the stand-in's registration went though its class key could not be read"
wine regsvr32 /s /u "$standin_path" </dev/null >/dev/null 2>&1
exists "$class" && fail "the stand-in's class key outlived its unregistration"

# Registering beside another server's key: an error, not a skip.
wine reg add "$class\\InprocServer32" /ve /d 'C:\Program Files\IVI Foundation\IVI\Bin\IviConfigServer.dll' /f \
  </dev/null >/dev/null 2>&1 || fail "reg add"
out=$(PATH=$work/bin:$PATH "$root/tools/register.sh" "$dist" 2>&1)
status=$?
expect_status 1 "(another server's key unreadable)"
expect_line "$cannot_read"
expect_line "register: regsvr32 /s $standin_path failed (exit 5)"
grep -q '^skipping' <<<"$out" && fail "an unreadable class key was taken as another server's:"$'\n'"$out"
wine reg delete "$class" /f </dev/null >/dev/null 2>&1

# An absent class key is free, whatever locale the caller asks for (here one that is not
# installed, under which Wine would read the folder names of a path as ASCII): the
# stand-in's unregistration goes ahead.
register "$dist"
expect_status 0 "(the whole folder)"
wine reg delete "$class" /f </dev/null >/dev/null 2>&1 || fail "reg delete"
out=$(LC_ALL=de_DE.UTF-8 "$root/tools/register.sh" -u "$dist" 2>&1)
status=$?
expect_status 0 "-u (the class key absent, German locale)"
expect_line "unregistered $standin_path"
echo "register.sh requires the driver, names each server it leaves out and fails on a class key it cannot read"
