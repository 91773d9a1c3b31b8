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

# reg_escaped TEXT: TEXT as a copy writes it between the double quotes of a string: a
# backslash or a quote after a backslash; a letter outside ASCII as \x and its UTF-16 code
# in hexadecimal, four digits where a hexadecimal digit follows (a path with an "ü"); a
# control character as C writes it, or in octal.
reg_escaped() {
  local text=$1 out= i code units unit next
  for ((i = 0; i < ${#text}; i++)); do
    printf -v code '%d' "'${text:i:1}"
    next=${text:i+1:1}
    if ((code > 0xFFFF)); then
      units=($((0xD800 + ((code - 0x10000) >> 10))) $((0xDC00 + ((code - 0x10000) & 0x3FF))))
    else
      units=("$code")
    fi
    for unit in "${units[@]}"; do
      if ((unit > 127)); then
        # The unit after the first of a pair is no hexadecimal digit.
        if ((unit < 0xD800 || unit > 0xDBFF)) && [[ $next == [0-9A-Fa-f] ]]; then
          printf -v unit '\\x%04x' "$unit"
        else
          printf -v unit '\\x%x' "$unit"
        fi
      elif ((unit < 32)); then
        case $unit in
          7) unit='\a' ;; 8) unit='\b' ;; 9) unit='\t' ;; 10) unit='\n' ;; 11) unit='\v' ;;
          12) unit='\f' ;; 13) unit='\r' ;; 27) unit='\e' ;;
          *) if [[ $next == [0-7] ]]; then printf -v unit '\\%03o' "$unit"; else printf -v unit '\\%o' "$unit"; fi ;;
        esac
      else
        unit=${text:i:1}
        [[ $unit == [\\\"] ]] && unit=\\$unit
      fi
      out+=$unit
    done
  done
  printf '%s' "$out"
}
