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
  file=$(mktemp) || return 1
  said=$(mktemp) || { rm -f "$file"; return 1; }
  if win=$(winepath -w "$file" 2>/dev/null); then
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
