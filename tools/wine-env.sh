# Sourced: the environment every Wine run of this project uses (WINEPREFIX set by the caller).
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko prompts, and no menu entries or icons written to the user's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LANG=C.UTF-8

# wine_output FILE: what a Wine run wrote to FILE, without the notice Wine's launcher prints
# at every start when the 32-bit half is not installed (it is not needed here).
wine_output() { sed '/^it looks like wine32 is missing/,/^apt-get install wine32:i386"$/d' "$1"; }
