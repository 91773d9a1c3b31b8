#!/usr/bin/env bash
# ninja-depfile.sh COMPILER [ARG...]: runs the compile command as it stands, then rewrites
# the dependency file it wrote (-MF FILE) so that ninja reads every name in it whole.
# ninja's reader of dependency files takes a name only as far as letters, digits, these
# "+,/_:.~(){}%=@[]!-", non-ASCII letters and an escaped blank, "#" or "$" go: an apostrophe
# or an "&" in the checkout's path cut each header into names of files that never exist, so
# every object was out of date at every build. Such a name is written relative to the
# current folder instead (where ninja runs the compiler and looks the name up: the real
# folder, so ".." leads where the system takes it), which leaves out the part above the
# checkout; a name that stays unreadable so is left as it is. Exit status: the compiler's.
set -u
"$@" || exit
depfile= previous=
for arg in "$@"; do
  [ "$previous" = -MF ] && depfile=$arg
  previous=$arg
done
[ -n "$depfile" ] && [ -f "$depfile" ] || exit 0
# Bytes, not letters: a name outside ASCII passes whole.
LC_ALL=C awk -v here="$(pwd -P)" '
  # unreadable NAME: whether ninja cuts NAME (the characters that end its names).
  function unreadable(name) { return name ~ /[\t"&*;<>?\\^`|\047]/ }
  # relative NAME: the absolute NAME as reached from the folder "here".
  function relative(name,   h, n, hn, nn, i, j, out) {
    hn = split(here, h, "/"); nn = split(name, n, "/")
    for (i = 2; i <= hn && i <= nn && h[i] == n[i]; i++) ;
    out = ""
    for (j = i; j <= hn; j++) if (h[j] != "") out = out "../"
    for (j = i; j <= nn; j++) out = out n[j] (j < nn ? "/" : "")
    return out
  }
  function escape(name) { gsub(/\$/, "$$", name); gsub(/#/, "\\#", name); gsub(/ /, "\\ ", name); return name }
  {
    line = $0
    sub(/\\$/, "", line)
    gsub(/\\ /, "\001", line); gsub(/\\#/, "#", line); gsub(/\$\$/, "\002", line)
    count = split(line, word, /[ \t]+/)
    for (k = 1; k <= count; k++) {
      name = word[k]
      if (name == "") continue
      gsub(/\001/, " ", name); gsub(/\002/, "$", name)
      if (name ~ /:$/) { out = out (out == "" ? "" : "\n") escape(substr(name, 1, length(name) - 1)) ":"; continue }
      if (unreadable(name) && name ~ /^\// && !unreadable(relative(name))) name = relative(name)
      out = out " \\\n  " escape(name)
    }
  }
  END { print out }' "$depfile" >"$depfile.new" && mv -f -- "$depfile.new" "$depfile"
