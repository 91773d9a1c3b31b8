# Sourced: the registry of the Wine prefix WINEPREFIX names, read as UTF-8 text (with
# wine-env.sh's environment). `wine reg query` writes to a pipe or a file in the console's
# code page (437), where a letter outside it, like the "ü" of a folder name, turns into
# another byte, so a path read that way names no file; `reg export` writes UTF-16, which
# comes back whole.

# reg_export KEY: KEY and its subkeys as a .reg file holds them, UTF-8 with Unix line
# ends. Status 1 when the key cannot be exported (it does not exist, for one).
reg_export() {
  local file win status=1
  file=$(mktemp) || return 1
  if win=$(winepath -w "$file" 2>/dev/null) &&
     wine reg export "$1" "$win" /y </dev/null >/dev/null 2>&1; then
    iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r'
    status=${PIPESTATUS[0]}
  fi
  rm -f "$file"
  return "$status"
}
