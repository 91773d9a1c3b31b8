# Sourced: the registry of the Wine prefix WINEPREFIX names, read as UTF-8 text (with
# wine-env.sh's environment). `wine reg query` writes to a pipe or a file in the console's
# code page (437), where a letter outside it, like the "ü" of a folder name, turns into
# another byte, so a path read that way names no file; `reg export` writes UTF-16, which
# comes back whole.

# reg_export KEY: KEY and its subkeys as a .reg file holds them, UTF-8 with Unix line
# ends. Status 3 when reg says the key does not exist; 1 when it cannot be exported
# otherwise (Wine did not start, or reg failed another way), so that a registry that
# cannot be read is never taken for one without the key.
reg_export() {
  local file said win status=1
  file=$(reg_scratch) || return 1
  said=$(mktemp) || { rm -f "$file"; return 1; }
  if win=$(reg_scratch_name "$file"); then
    # reg's messages are in English: wine-env.sh sets the locale, whatever the caller's.
    if wine reg export "$1" "$win" /y </dev/null >"$said" 2>&1; then
      iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r'
      status=${PIPESTATUS[0]}
    elif tr -d '\r' <"$said" | grep -qxF 'reg: Unable to find the specified registry key'; then
      status=3
    fi
  fi
  rm -f "$file" "$said"
  return "$status"
}

# reg_scratch: a new empty file for reg to write, by its Unix name. In the prefix's own
# temporary folder where its C: is its drive_c, as Wine makes it: its Windows name is then
# known without a start of winepath (reg_scratch_name), which cost a second an export on a
# busy machine. Elsewhere a file of mktemp's.
reg_scratch() {
  local temp=${WINEPREFIX:-}/drive_c/windows/temp
  if [ -n "${WINEPREFIX:-}" ] && [ "$(readlink -- "$WINEPREFIX/dosdevices/c:")" = ../drive_c ] &&
     [ -d "$temp" ] && [ ! -L "$temp" ]; then
    mktemp -- "$temp/qorb-reg.XXXXXX"
  else
    mktemp
  fi
}

# reg_scratch_name FILE: the Windows name of a file of reg_scratch's.
reg_scratch_name() {
  if [ "${1%/*}" = "${WINEPREFIX:-}/drive_c/windows/temp" ]; then
    printf 'C:\\windows\\temp\\%s\n' "${1##*/}"
  else
    winepath -w "$1" 2>/dev/null
  fi
}
