# Sourced by test scripts, after tools/wine-env.sh: copies of the registry of the prefix
# that WINEPREFIX names, taken by the program registry_save (REGISTRY_SAVE names it) at one
# Wine start, and what a copy holds of a key. A copy is the registry server's own text:
#   [CLSID\\{...}\\InprocServer32]          a key, named below the copied key
#   @="C:\\Program Files\\...\\x.dll"       its values, strings in double quotes,
#   "ThreadingModel"="Both"                 backslashes and quotes escaped;
#   "PATH"=str(2):"..."                     an expandable string
# with keys and values in the server's order, and without the time the server keeps of each
# key, so that a key written again as it was is the same. The copies are saved in the
# prefix's temporary folder (C:\windows\temp), whose Windows name is known without asking
# Wine, and moved out of it.

# registry_copy FILE KEY [FILE KEY]...: each KEY ("HKLM\..."), with everything below it,
# copied to FILE. Status 1, saying why, where one could not be copied (a key that does not
# exist among them).
registry_copy() {
  local args=() temp=$WINEPREFIX/drive_c/windows/temp i said status=0
  for ((i = 1; i < $#; i += 2)); do args+=("${@:i+1:1}" "C:\\windows\\temp\\qorb-copy.$$.$i"); done
  said=$(wine "$REGISTRY_SAVE" "${args[@]}" </dev/null 2>&1) || { wine_output <<<"$said" >&2; status=1; }
  for ((i = 1; i < $#; i += 2)); do
    if [ $status -eq 0 ]; then
      sed -E '/^#time=/d; s/^(\[.*\]) [0-9]+$/\1/' "$temp/qorb-copy.$$.$i" >"${!i}" || status=1
    fi
    rm -f -- "$temp/qorb-copy.$$.$i"
  done
  return $status
}

# copied FILE KEY [tree]: KEY as the copy FILE holds it: its name in brackets and its values,
# one a line; with "tree", the keys below it too. KEY is named below the copied key ("" for
# that key), with single backslashes; letters in any case, as the registry compares names.
# Status 1 where the copy holds no such key. A copy names a key only where it holds values
# or no keys: whether a key exists is asked with "tree".
copied() {
  KEY=${2//\\/\\\\} TREE=${3:-} awk '
    BEGIN { key = tolower(ENVIRON["KEY"]); below = key "\\\\"; found = 0 }
    /^\[/ { name = tolower(substr($0, 2, length($0) - 2))
            on = name == key || (ENVIRON["TREE"] != "" && index(name, below) == 1)
            found += on }
    on && NF
    END { exit found == 0 }' "$1"
}

# reg_escaped TEXT: TEXT as a copy writes it between the double quotes of a string.
reg_escaped() { local text=${1//\\/\\\\}; printf '%s' "${text//\"/\\\"}"; }
