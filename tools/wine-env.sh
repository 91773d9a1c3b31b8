# Sourced: the environment every Wine run of this project uses (WINEPREFIX set by the caller).
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8
