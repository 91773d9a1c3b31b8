# Sourced: the environment every Wine run of this project uses (WINEPREFIX set by the caller).
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko prompts, and no menu entries or icons written to the user's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LANG=C.UTF-8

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

# wine_stop_prefix DIR: ends every Wine process of the prefix DIR and waits for its
# wineserver, which writes the registry files on its way out. A process that outlived its
# wineserver (one killed on its own) is found by its environment and killed too, but never
# this shell or one it runs under, which may have been started with that environment.
wine_stop_prefix() {
  WINEPREFIX=$1 wineserver -k >/dev/null 2>&1
  WINEPREFIX=$1 timeout 60 wineserver -w >/dev/null 2>&1
  local keep=" " pid=$BASHPID orphan
  while [ -n "$pid" ] && [ "$pid" -gt 1 ]; do
    keep+="$pid "
    pid=$(ps -o ppid= -p "$pid" | tr -d ' ')
  done
  for orphan in $(env -u WINEPREFIX grep -lzxF "WINEPREFIX=$1" /proc/[0-9]*/environ 2>/dev/null |
                  env -u WINEPREFIX cut -d/ -f3); do
    [[ $keep == *" $orphan "* ]] || kill -9 "$orphan" 2>/dev/null
  done
  return 0
}

# wine_remove_sockets DIR: the folder of the stopped prefix DIR's server socket. Wine makes it
# below the temporary folder and names it in DIR/wineserver, so a prefix removed without it
# leaves it behind.
wine_remove_sockets() {
  local sockets
  sockets=$(cat "$1/wineserver" 2>/dev/null)
  case $sockets in
    wine-*[!A-Za-z0-9-]* | '') ;;
    wine-?*) rm -rf "${TMPDIR:-/tmp}/$sockets" ;;
  esac
}

# wine_remove_prefix DIR: the prefix DIR stopped and removed with its socket folder.
wine_remove_prefix() {
  [ -d "$1" ] || return 0
  wine_stop_prefix "$1"
  wine_remove_sockets "$1"
  rm -rf "$1"
}

# Wine as Debian ships it has no preloader: its loader sits at 0x7d000000 and the kernel
# puts the C heap anywhere in the gigabyte above it, in about one start of a thousand over
# the page Wine maps at 0x7ffe0000; the program then does not start ("failed to map the
# shared user data", exit 1, nothing of its own printed). Without address randomisation
# the heap begins right after the loader. Every process a Wine program starts inherits it.
wine() { setarch "$(uname -m)" -R wine "$@"; }
winepath() { setarch "$(uname -m)" -R winepath "$@"; }
wineboot() { setarch "$(uname -m)" -R wineboot "$@"; }
