#!/bin/sh
# Stands in, under the name it is called by, for setarch (refused, as a container's syscall
# filter refuses it) or for a Wine command (wine, winepath, wineboot, wineserver). A Wine
# command's Nth call does the Nth outcome of STANDIN_PLAN (the last one again after the
# end) and is counted in STANDIN_CALLS:
#   ok            the program runs and says so on standard output
#   refused       what a start that randomisation defeated leaves: the launcher's notice
#                 and Wine's refusal to map the shared user data, exit 1
#   refused-2     that message, but another exit status
#   refused-said  that message, and a line of the program's own
#   other         another failure of Wine's, exit 1
#   hang          the program never ends (for ten minutes); its process id in STANDIN_CALLS.pid
name=$(basename "$0")
if [ "$name" = setarch ]; then
  echo "setarch: failed to set personality to x86_64: Operation not permitted" >&2
  exit 1
fi
echo "$name" >>"$STANDIN_CALLS"
call=$(wc -l <"$STANDIN_CALLS")
outcome=$(echo $STANDIN_PLAN | awk -v n="$call" '{ print (n <= NF) ? $n : $NF }')
refusal() {
  echo "it looks like wine32 is missing, you should install it." >&2
  echo 'as root, please execute "apt-get install wine32:i386"' >&2
  echo "wine: failed to map the shared user data: c0000018" >&2
}
case $outcome in
  ok) echo "ran $name $*"; exit 0 ;;
  refused) refusal; exit 1 ;;
  refused-2) refusal; exit 2 ;;
  refused-said) refusal; echo "the program's own line" >&2; exit 1 ;;
  other) echo "wine: could not load kernel32.dll, status c0000135" >&2; exit 1 ;;
  hang) echo $$ >"$STANDIN_CALLS.pid"; exec sleep 600 ;;
esac
echo "wine_start_standin: unknown outcome '$outcome'" >&2
exit 99
