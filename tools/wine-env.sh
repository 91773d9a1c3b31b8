# Sourced: the environment every Wine run of this project uses (WINEPREFIX set by the caller),
# and what the tools share about prefixes: the one path normaliser (qorb_path), the one lock
# scheme (qorb_lock), the one meaning of "made" (qorb_made), and how a prefix is stopped and
# removed with its socket folder.
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko prompts, and no menu entries or icons written to the user's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine takes the Windows locale and the encoding of Unix paths from the caller's locale: a
# UTF-8 one, whatever the caller's LC_ALL or LC_* ask for (a locale that is not installed
# falls back to ASCII, and the "ü" of a folder name no longer names the folder), so that
# paths come through whole and reg and the tests see the same code page everywhere.
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# wine_output [FILE]: what a Wine run wrote to FILE (or standard input), without the notice
# Wine's launcher prints at every start when the 32-bit half is not installed (it is not
# needed here): its first line followed by one of its two endings, exactly as the launcher
# writes them, and nothing else.
wine_output() {
  awk -v head='it looks like wine32 is missing, you should install it.' \
      -v long1='multiarch needs to be enabled first.  as root, please' \
      -v long2='execute "dpkg --add-architecture i386 && apt-get update &&' \
      -v long3='apt-get install wine32:i386"' \
      -v short='as root, please execute "apt-get install wine32:i386"' '
    { line[NR] = $0 }
    END {
      for (i = 1; i <= NR; i++) {
        if (line[i] == head && i + 3 <= NR && line[i + 1] == long1 && line[i + 2] == long2 &&
            line[i + 3] == long3) { i += 3; continue }
        if (line[i] == head && i + 1 <= NR && line[i + 1] == short) { i++; continue }
        print line[i]
      }
    }' "$@"
}

# qorb_path VAR PATH: PATH as every tool names a folder, in VAR: absolute, without "." or a
# trailing slash (Wine takes no other), its last name not followed where it is a link. A
# ".." is taken as the system takes it: from the folder that the names before it lead to,
# links followed (a link's ".." is the parent of where it leads, not the folder holding the
# link). A name with a line feed is refused: a command substitution would cut it and a
# pattern split at it (another folder).
qorb_path() {
  local name=$2 parent last
  case $name in
    '') echo "${0##*/}: an empty name names no folder" >&2; return 1 ;;
    *$'\n'*) echo "${0##*/}: a name with a line feed is refused: $(printf '%q' "$name")" >&2; return 1 ;;
  esac
  case /$name/ in
    */../*)
      name=${name%"${name##*[!/]}"} last=${name##*/}
      case $last in
        ..|.) printf -v "$1" '%s' "$(realpath -m -- "$name")" ;;
        *) parent=$(realpath -m -- "$(dirname -- "$name")") && printf -v "$1" '%s/%s' "${parent%/}" "$last" ;;
      esac ;;
    *) printf -v "$1" '%s' "$(realpath -s -m -- "$name")" ;;
  esac
}

# qorb_lock FD DIR FLOCK_OPTION...: the one lock scheme of the tools: a flock on the file
# .qorb-lock inside the folder DIR, made where missing and opened for writing on FD (NFS
# grants an exclusive flock only on a file open for writing, never on a folder). Being
# inside DIR, it goes with DIR when DIR is renamed or removed.
qorb_lock() { eval "exec $1<>\"\$2/.qorb-lock\"" && flock "${@:3}" "$1"; }

# qorb_place DIR: what a made-mark (.qorb-made) of the folder DIR holds: its absolute path,
# its device and inode, so that a copy or a move of the folder is not "made".
qorb_place() { printf '%s\n%s\n' "$1" "$(stat -c '%d %i' -- "$1")"; }

# qorb_made DIR: DIR holds a made-mark written for this very folder at this path, by a tool
# of this project (wine-prefix.sh ensure --own) that made it.
qorb_made() { [ "$(cat -- "$1/.qorb-made" 2>/dev/null)" = "$(qorb_place "$1")" ]; }

# qorb_python_found: QORB_PYTHON names the interpreter that "python3" starts, found once and
# exported, so that the tools this process starts find it too: a version manager's shim on
# PATH (pyenv's) takes seconds a start on a busy machine, and the tools start Python often.
# A QORB_PYTHON that names no executable file is found again.
qorb_python_found() {
  [ -n "${QORB_PYTHON:-}" ] && [ -f "$QORB_PYTHON" ] && [ -x "$QORB_PYTHON" ] && return 0
  QORB_PYTHON=$(python3 -c 'import sys; print(sys.executable)' 2>/dev/null </dev/null)
  [ -n "$QORB_PYTHON" ] && [ -f "$QORB_PYTHON" ] && [ -x "$QORB_PYTHON" ] || QORB_PYTHON=python3
  export QORB_PYTHON
}

# Wine's own programs, as /proc/PID/exe names them beside its server: its loaders and servers.
wine_binaries=" wine wine64 wine-preloader wine64-preloader wineserver wineserver32 wineserver64 "

# wine_prefix_processes DIR: the processes of Wine's own programs that run in the prefix DIR
# (by the WINEPREFIX they were started with), one PID a line. No other program is one of
# them, whatever its environment names. One grep reads them all: a grep per process took
# seconds on a loaded machine beside other tests' Wine processes.
wine_prefix_processes() {
  local server home pid exe environs=()
  [[ $1 == *$'\n'* ]] && return 1  # grep would split the pattern at it
  server=$(readlink -f "$(command -v wineserver)") || return 0
  home=${server%/*}
  while IFS=$'\t' read -r pid exe; do
    exe=${exe% (deleted)}  # a Wine upgraded since it started
    [ "${exe%/*}" = "$home" ] && [[ $wine_binaries == *" ${exe##*/} "* ]] && environs+=("$pid/environ")
  done < <(find /proc -mindepth 2 -maxdepth 2 -name exe -printf '%h\t%l\n' 2>/dev/null)
  # One grep for all of them: one a process took seconds on a busy machine with many.
  [ ${#environs[@]} -eq 0 ] && return 0
  grep -lzxF -- "WINEPREFIX=$1" "${environs[@]}" 2>/dev/null | sed 's|^/proc/||; s|/environ$||'
}

# wine_stop_prefix DIR: the one way a prefix is stopped. Ends every Wine process of the
# prefix DIR through its wineserver and waits for it, since it writes the registry files on
# its way out; then kills those of Wine's processes of DIR that are still there (a server
# that does not answer, a program that outlived its server). A wait has its deadline, and
# stays in its caller's process group (--foreground), where its run's supervisor reaches it.
wine_stop_prefix() {
  [ -d "$1" ] || return 0
  if WINEPREFIX=$1 timeout --foreground 20 wineserver -k >/dev/null 2>&1; then
    WINEPREFIX=$1 timeout --foreground 60 wineserver -w >/dev/null 2>&1
  fi
  kill -9 $(wine_prefix_processes "$1") 2>/dev/null
  return 0
}

# wine_remove_sockets DIR: the socket folder of the stopped prefix DIR, which wineserver keeps
# outside it, named server-DEV-INODE after DIR: in /run/user/UID/wine where it can list
# /run/user/UID (a desktop or ssh login), else in the folder below TMPDIR that DIR/wineserver
# names. Both are looked at, since a login may have come or gone since the server started,
# and only DIR's own folder goes: other prefixes' sit beside it, and a copied prefix's
# wineserver file names the same folder below TMPDIR.
wine_remove_sockets() {
  local ids server tmp name
  ids=$(stat -L -c '%d %i' -- "$1" 2>/dev/null) || return 0
  server=$(printf 'server-%x-%x' $ids)
  wine_remove_own_dir "/run/user/$(id -u)/wine" "$server"
  name=$(cat "$1/wineserver" 2>/dev/null)
  [[ $name == wine-?* && $name != *[!A-Za-z0-9-]* ]] || return 0
  # As wineserver takes it: /tmp where TMPDIR is unset, and a relative one from the prefix.
  tmp=${TMPDIR-/tmp}
  case $tmp in /*) ;; *) tmp=$1/$tmp ;; esac
  wine_remove_own_dir "$tmp/$name" "$server" && rmdir -- "$tmp/$name" 2>/dev/null
  return 0
}

# wine_remove_own_dir PARENT NAME: PARENT/NAME removed where PARENT is a folder of this user's
# (not a link that someone else could point elsewhere). Fails where PARENT is not such a folder.
wine_remove_own_dir() {
  [ -d "$1" ] && [ ! -L "$1" ] && [ -O "$1" ] || return 1
  rm -rf -- "$1/$2"
}

# wine_remove_prefix DIR: the prefix DIR stopped and removed with its socket folder; fails,
# with rm's reasons, where something of it could not be removed.
wine_remove_prefix() {
  [ -d "$1" ] || return 0
  wine_stop_prefix "$1"
  wine_remove_sockets "$1"
  rm -rf -- "$1" && [ ! -e "$1" ]
}

# Wine as Debian ships it has no preloader: its loader sits at 0x7d000000 and the kernel
# puts the C heap anywhere in the gigabyte above it, in about one start of a thousand over
# the page Wine maps at 0x7ffe0000; the program then does not start ("failed to map the
# shared user data", exit 1, nothing of its own printed). Without address randomisation
# the heap begins right after the loader. Every process a Wine program starts inherits it.
# A container's syscall filter may refuse that change (setarch -R): whether this process
# may make it is asked here, in each process that sources this file, never taken from the
# environment, which a process outside such a filter may have passed on.
wine_norandom=no
setarch -R true >/dev/null 2>&1 && wine_norandom=yes

# How many times a start that failed as only randomisation makes it fail is made at most.
wine_start_attempts=4

# wine_start COMMAND [ARG...]: every Wine program of the project starts here. Without
# randomisation where this process may turn it off; elsewhere as it is, and started again
# when it failed as above, with nothing of its own run.
wine_start() {
  if [ "$wine_norandom" = yes ]; then
    setarch -R "$@"
    return
  fi
  local attempt rc
  for ((attempt = 1; attempt < wine_start_attempts; attempt++)); do
    wine_start_once yes "$@"
    rc=$?
    [ "$wine_start_refused" = yes ] || return "$rc"
  done
  wine_start_once no "$@"
}

# wine_start_once AGAIN COMMAND [ARG...]: one start; wine_start_refused says whether it
# failed as only randomisation makes it fail. Where standard error is a file, the program
# writes there as it runs (a caller may follow it) and what it added is read back;
# elsewhere it is held until the program ends, and left out where the start is made again
# (AGAIN yes). It is held in a file that has no name once it is open, so that a start
# stopped by a signal (a test's deadline) leaves nothing on disk.
wine_start_once() {
  local again=$1 err fd from rc key value
  shift
  wine_start_refused=no
  if [ -f "/proc/$BASHPID/fd/2" ]; then
    while read -r key value; do [ "$key" = pos: ] && from=$value; done <"/proc/$BASHPID/fdinfo/2"
    command "$@"
    rc=$?
    [ "$rc" -eq 1 ] && tail -c "+$((${from:-0} + 1))" "/proc/$BASHPID/fd/2" | wine_start_failed &&
      wine_start_refused=yes
    return "$rc"
  fi
  err=$(mktemp) || return 126
  exec {fd}>"$err"
  rm -f -- "$err"
  err=/proc/$BASHPID/fd/$fd
  command "$@" 2>&"$fd" {fd}>&-
  rc=$?
  [ "$rc" -eq 1 ] && wine_start_failed <"$err" && wine_start_refused=yes
  [ "$wine_start_refused" = yes ] && [ "$again" = yes ] || cat "$err" >&2
  exec {fd}>&-
  return "$rc"
}

# Whether a start's error channel (standard input) holds Wine's refusal to map the shared
# user data and nothing else but the launcher's notice.
wine_start_failed() {
  wine_output | awk '/^wine: failed to map the shared user data/ { seen = 1; next }
                     NF { other = 1 } END { exit !(seen && !other) }'
}

wine() { wine_start wine "$@"; }
winepath() { wine_start winepath "$@"; }
wineboot() { wine_start wineboot "$@"; }
