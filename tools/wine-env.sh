# Sourced: the environment every Wine run of this project uses (WINEPREFIX set by the caller).
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko prompts, and no menu entries or icons written to the user's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LANG=C.UTF-8
