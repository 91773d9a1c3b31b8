#!/usr/bin/env bash
# windres.sh WINDRES [OPTION...] SOURCE OBJECT: compiles a resource script as WINDRES would
# with the same options, whatever the names of its folders hold. WINDRES hands its include
# folders, definitions and source to the preprocessor as one line for a shell (popen),
# quoting only blanks and brackets, so an apostrophe, "&", "$", ";" or a backquote in a
# folder name breaks it or runs what follows. Here it sees only names of this script's own
# making: each include folder and the source's folder through a link in a work folder, the
# definitions through a header, the work folder as its current folder.
# A -D value is read as WINDRES's shell reads it once WINDRES has put a backslash before each
# blank and bracket: quotes and backslashes go (-DTEXT=\"abc\" defines TEXT as "abc", and
# -DTEXT='a b' as a\ b), but nothing is run or expanded: "$", backquotes and & ; | < > stay
# as they are. A quote left open or a blank left unquoted (a tab) is refused, as it cuts it.
set -u
[ $# -ge 3 ] || { echo "usage: windres.sh WINDRES [OPTION...] SOURCE OBJECT" >&2; exit 2; }
windres=$1; shift

absolute() { case $1 in /*) printf '%s' "$1" ;; *) printf '%s' "$PWD/$1" ;; esac; }
# shell_word VALUE: VALUE in $word as WINDRES's shell reads it (above), or a failure.
shell_word() {
  local s=$1 i c q=
  s=${s// /\\ } s=${s//(/\\(} s=${s//)/\\)} word=
  for ((i = 0; i < ${#s}; i++)); do
    c=${s:i:1}
    case $q$c in
      "''" | '""') q= ;;
      "'"?) word+=$c ;;
      '"\') [[ ${s:i+1:1} == ['$`"\'] ]] && i=$((i + 1)); word+=${s:i:1} ;;
      '"'?) word+=$c ;;
      "'" | '"') q=$c ;;
      '\') ((++i < ${#s})) || return 1; word+=${s:i:1} ;;
      [[:blank:]]) return 1 ;;
      *) word+=$c ;;
    esac
  done
  [ -z "$q" ]
}
# A -D or -U as the preprocessor reads it, for the header.
definition() { # definition NAME[=VALUE]
  case $1 in
    *=*) shell_word "${1#*=}" ||
           { echo "windres.sh: the value of -D${1%%=*} leaves a quote open or a blank unquoted: $1" >&2; return 1; }
         printf '#define %s %s\n' "${1%%=*}" "$word" ;;
    *)   printf '#define %s 1\n' "$1" ;;
  esac
}

includes=() defines=() options=() files=()
while [ $# -gt 0 ]; do
  case $1 in
    -I|--include-dir) [ $# -ge 2 ] || { echo "windres.sh: $1 needs a folder" >&2; exit 2; }
                      includes+=("$(absolute "$2")"); shift ;;
    --include-dir=*)  includes+=("$(absolute "${1#*=}")") ;;
    -I*)              includes+=("$(absolute "${1#-I}")") ;;
    -D|--define)      [ $# -ge 2 ] || { echo "windres.sh: $1 needs a name" >&2; exit 2; }
                      defines+=("$(definition "$2")"); shift ;;
    --define=*)       defines+=("$(definition "${1#*=}")") ;;
    -D*)              defines+=("$(definition "${1#-D}")") ;;
    -U|--undefine)    [ $# -ge 2 ] || { echo "windres.sh: $1 needs a name" >&2; exit 2; }
                      defines+=("#undef $2"); shift ;;
    --undefine=*)     defines+=("#undef ${1#*=}") ;;
    -U*)              defines+=("#undef ${1#-U}") ;;
    -i|--input|-o|--output) echo "windres.sh: name the source and the object last, not with $1" >&2; exit 2 ;;
    -O|-J|-F|-c|-l|--output-format|--input-format|--target|--codepage|--language)
                      [ $# -ge 2 ] || { echo "windres.sh: $1 needs a value" >&2; exit 2; }
                      options+=("$1" "$2"); shift ;;
    -*)               options+=("$1") ;;
    *)                files+=("$1") ;;
  esac
  shift
done
[ ${#files[@]} -eq 2 ] || { echo "windres.sh: expected SOURCE and OBJECT, got ${#files[@]} names" >&2; exit 2; }
source=$(absolute "${files[0]}")
object=$(absolute "${files[1]}")
[ -f "$source" ] || { echo "windres.sh: no resource script $source" >&2; exit 1; }
# The script's own name reaches windres's shell line as it is.
case $(basename "$source") in
  *[!A-Za-z0-9._+-]*) echo "windres.sh: name $source with letters, digits and . _ + - only" >&2; exit 2 ;;
esac

# Beside the object, so that a killed build leaves it where the build's own files are.
work=$(mktemp -d "$object.XXXXXX") || { echo "windres.sh: cannot make a work folder beside $object" >&2; exit 1; }
trap 'rm -rf -- "$work"' EXIT
mkdir "$work/run" "$work/dirs"
ln -s -- "$(dirname "$source")" "$work/source" || exit 1
args=()
for i in "${!includes[@]}"; do
  ln -s -- "${includes[$i]}" "$work/dirs/$i" || exit 1
  args+=(-I "../dirs/$i")
done
# The preprocessor reads -D and -U in order before any file, as it reads this header first.
printf '%s\n' "${defines[@]+"${defines[@]}"}" >"$work/definitions.h"
args+=(--preprocessor-arg=-include --preprocessor-arg=../definitions.h)
# Relative to the work folder, so an include of the source's own folder and the resource
# files beside it are found through the link, as windres finds them beside its source.
cd "$work/run" && "$windres" "${options[@]+"${options[@]}"}" "${args[@]}" \
  "../source/$(basename "$source")" "$object"
