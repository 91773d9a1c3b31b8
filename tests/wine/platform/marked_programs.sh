# marked_programs.sh, sourced by the platform tests that start Wine programs with a mark of
# their own in the environment: they find those programs again by that mark, whatever name
# and parent Wine gave them, and nothing else that runs on the machine.

# marked_by ENTRY: the processes whose environment holds ENTRY (NAME=VALUE), one PID a line.
marked_by() { grep -lzxF -- "$1" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3; }

# marked_ping ENTRY: the PID of the marked `ping.exe` once Wine runs it; fails when it has not
# run within 60 s.
marked_ping() {
  local pid deadline=$((SECONDS + 60))
  while [ $SECONDS -lt $deadline ]; do
    for pid in $(marked_by "$1"); do
      [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = ping.exe ] && { echo "$pid"; return 0; }
    done
    sleep 0.2
  done
  return 1
}
