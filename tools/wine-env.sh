# Sourced: the environment every Wine run of this project uses (WINEPREFIX set by the caller).
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko prompts, and no menu entries or icons written to the user's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LANG=C.UTF-8

# wine_output FILE: what a Wine run wrote to FILE, without the notice Wine's launcher prints
# at every start when the 32-bit half is not installed (it is not needed here).
wine_output() { sed '/^it looks like wine32 is missing/,/^apt-get install wine32:i386"$/d' "$1"; }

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
  case $name in
    wine-*[!A-Za-z0-9-]* | '') return 0 ;;
    wine-?*) ;;
    *) return 0 ;;
  esac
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
