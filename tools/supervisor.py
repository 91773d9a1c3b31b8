#!/usr/bin/python3
"""The one owner of a test's processes and deadline; and the runner of one Wine program.

supervisor.py COMMAND [ARG...], first in each test declaration: COMMAND in a session of its own
below the supervisor, the subreaper of all it starts. At the deadline (QORB_TEST_TIMEOUT less a
margin), or when told to stop or its caller dies (parent-death signal: it leaves the caller's
group, which a stopped test loop kills whole), COMMAND's group gets one signal and room to clear
its prefixes; then all below is killed, and the supervisor says why, how it ended and where it
was. COMMAND's status is its own; a deadline stop exits 124, whatever COMMAND returned.

supervisor.py --wine NORANDOM ATTEMPTS PROGRAM [ARG...] (tools/wine-program.sh): `wine PROGRAM`
as its parent, which tells a signal from an exit status (0xC0000094 exits with 148); standard
error held, shown on failure with how it ended and how far it got; a start that only address
randomisation defeated made again where setarch -R is refused (NORANDOM no). docs/testing.md.
"""
import contextlib
import os
import re
import select
import signal
import sys
import time

PR_SET_PDEATHSIG, PR_SET_CHILD_SUBREAPER = 1, 36
STOPS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
POLL = 0.1  # seconds between looks at the output files
WINE_LINES = re.compile(rb"([0-9a-f]{4}:)?(err|fixme|warn|trace):|wine: |wineserver: |Read the Wine Developers Guide")
MEANINGS = {1: "the program reported a failure", 3: "abort(): a failed check or an exception nobody caught",
            5: "an access violation (0xC0000005): the program crashed",
            9: "a fail-fast exit (0xC0000409), such as a stack buffer overrun",
            53: "a DLL the program needs could not be loaded", 97: "no Wine prefix could be prepared",
            126: "Wine itself could not be run", 127: "Wine itself could not be run",
            253: "a stack overflow (0xC00000FD)"}


def prctl(option, value):
    import ctypes  # here, after the fork for --wine: a start is dear on a busy machine
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(option, ctypes.c_ulong(value), 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl")


def write(fd, data):
    """All of DATA to FD; False once nobody reads it any more."""
    while data:
        try:
            data = data[os.write(fd, data):]
        except BlockingIOError:
            select.select([], [fd], [], POLL)
        except OSError:
            return False
    return True


def say(text, who="supervisor"):
    write(2, f"{who}: {text}\n".encode(errors="replace"))


def wine_env(function, data):
    """What FUNCTION of tools/wine-env.sh makes of DATA on its standard input."""
    import subprocess
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine-env.sh")
    return subprocess.run(["bash", "-c", f'. "$0" && {function}', script], input=data, capture_output=True)


def parent_of(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            data = f.read()
        return int(data[data.rfind(b")") + 2:].split()[1])
    except OSError:
        return 0


def descendants():
    tree = {}
    for entry in filter(str.isdigit, os.listdir("/proc")):
        tree.setdefault(parent_of(entry), []).append(int(entry))
    found = list(tree.get(os.getpid(), []))
    for pid in found:  # the list grows as it is read: each process's children after it
        found += tree.get(pid, [])
    return found


def how(status):
    """A wait status as a shell's status, and in words."""
    code = os.waitstatus_to_exitcode(status)
    if code < 0:
        name = signal.Signals(-code).name if -code in signal.Signals._value2member_map_ else "real-time"
        return 128 - code, f"was killed by signal {-code} ({name})"
    return code, f"exited with status {code}"


def where(out, *others):
    """How far a run got: the GoogleTest case it was inside, else its last line."""
    case = b""
    for line in out.replace(b"\r", b"").split(b"\n"):
        name = (line.split() + [b""] * 4)[3]
        if line.startswith(b"[ RUN      ] "):
            case = name
        elif line.startswith((b"[       OK ] ", b"[  FAILED  ] ", b"[  SKIPPED ] ")) and name == case:
            case = b""
    if case:
        return "it was inside the test " + case.decode(errors="replace")
    lines = [l for l in b"".join((out,) + others).replace(b"\r", b"").split(b"\n") if l.strip()]
    return "its last line: " + lines[-1].decode(errors="replace") if lines else ""


def spawn(command, group, fds):
    """COMMAND as a child, killed with its parent; where GROUP, in a session of its own: a
    process group of its own, without a terminal whose reads would stop it (SIGTTIN)."""
    parent = os.getpid()
    pid = os.fork()
    if pid:
        return pid
    try:
        if group:
            os.setsid()
        prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
        if os.getppid() != parent:
            os._exit(137)
        for target, fd in fds:
            os.dup2(fd, target)
        for sig in STOPS + (signal.SIGPIPE, signal.SIGXFSZ, signal.SIGCHLD):
            signal.signal(sig, signal.SIG_DFL)  # Python ignores some: a command starts with none
        os.execvp(command[0], command)
    except OSError as e:
        say(f"cannot run {command[0]}: {e.strerror}")
        os._exit(127 if isinstance(e, FileNotFoundError) else 126)
    finally:
        os._exit(126)


class Follower:
    """A file without a name that a command writes, followed to FD as it grows (if FD)."""

    def __init__(self, fd):
        self.fd, self.file, self.shown = fd, os.memfd_create("supervised"), 0

    def follow(self):
        while self.fd is not None and (data := os.pread(self.file, 1 << 16, self.shown)):
            self.shown += len(data)
            if not write(self.fd, data):
                self.fd = None  # the reader is gone; the file keeps it all

    def whole(self):
        return os.pread(self.file, os.fstat(self.file).st_size, 0)


class Supervisor:
    def __init__(self, command, wine=False):
        self.command, self.wine, self.begin = command, wine, time.monotonic()
        self.deadline = self.last = self.room = float("inf")  # Wine's runner keeps no deadline
        if not wine:
            timeout = os.environ.get("QORB_TEST_TIMEOUT", "3600")
            if not timeout.isdigit() or int(timeout) < 1:
                say(f"QORB_TEST_TIMEOUT must be a whole number of seconds, not '{timeout}'")
                sys.exit(2)
            self.timeout = int(timeout)
            self.margin = min(max(self.timeout // 10, 20), 40, self.timeout // 2)
            self.deadline = self.begin + self.timeout - self.margin
            self.last = self.begin + self.timeout - (5 if self.margin >= 20 else self.margin / 4)
            self.room = self.last - self.deadline
        self.stop = self.kill_at = self.status = None
        self.signals, self.caller, self.out = [], os.getppid(), Follower(1)
        self.wake, wake = os.pipe2(os.O_NONBLOCK | os.O_CLOEXEC)
        signal.set_wakeup_fd(wake)
        for sig in STOPS + (signal.SIGCHLD,):
            signal.signal(sig, lambda sig, frame: self.signals.append(sig))

    def supervise(self):
        try:
            os.setsid()
        except OSError:
            pass  # it leads its group already, as a shell's job does
        prctl(PR_SET_CHILD_SUBREAPER, 1)
        prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
        if os.getppid() != self.caller:
            self.signals.append(signal.SIGTERM)
        self.err = Follower(2)
        self.pid = spawn(self.command, True, ((1, self.out.file), (2, self.err.file)))
        self.wait()
        return self.finish()

    def wait(self):
        """Until the command has ended, or its room to clear after a stop is spent."""
        while True:
            now = time.monotonic()
            while self.signals:
                sig = self.signals.pop(0)
                if sig != signal.SIGCHLD:
                    stop = "caller" if os.getppid() != self.caller else signal.Signals(sig).name
                    self.stop_run(stop, sig, min(now + self.room, self.last))
            if now >= self.deadline:
                self.stop_run("deadline", signal.SIGTERM, self.last)
            self.reap()
            self.out.follow()
            self.err.follow()
            if self.status is not None or (self.kill_at and now >= self.kill_at):
                return
            select.select([self.wake], [], [], min(POLL, max(0, (self.kill_at or self.deadline) - now)))
            with contextlib.suppress(BlockingIOError):
                os.read(self.wake, 1 << 16)  # a byte per signal; the pipe holds no more

    def stop_run(self, why, sig, kill_at):
        """Once only: a second signal must not cut short the clearing the first began."""
        if self.stop is None:
            self.stop, self.stopped, self.kill_at = why, time.monotonic(), kill_at
            for send in ((os.kill,) if self.wine else (os.killpg, os.kill)):
                try:
                    return send(self.pid, sig)
                except OSError:  # its group not made yet
                    pass

    def reap(self):
        """Every child that has ended reaped; False once none is left."""
        while True:
            try:
                pid, status = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                return False
            if pid == 0:
                return True
            if pid == self.pid:
                self.status = status

    def end_all(self):
        """Everything below killed and reaped: with no child left, nothing is left below.
        Each process is pinned by a pidfd before its parent is checked, so that a number
        taken over meanwhile by a process of someone else's is spared."""
        give_up = time.monotonic() + 30
        while self.reap():
            below = set(descendants())
            for pid in below:
                try:
                    fd = os.pidfd_open(pid)
                except OSError:
                    continue
                try:
                    if parent_of(pid) in below | {os.getpid()}:
                        signal.pidfd_send_signal(fd, signal.SIGKILL)
                except OSError:
                    pass
                os.close(fd)
            if time.monotonic() > give_up:
                return say(f"processes below it would not end: {sorted(below)}")
            time.sleep(0.02)

    def finish(self):
        unended = self.status is None
        self.end_all()
        self.out.follow()
        self.err.follow()
        name = os.path.basename(self.command[0])
        took = (self.stopped if self.stop else time.monotonic()) - self.begin
        code, ended = how(self.status) if self.status is not None else (137, "was killed")
        if self.stop == "deadline":
            say(f"{name} was stopped at the test's deadline after {took:.1f} s, "
                f"{self.margin} s before the test's time-out of {self.timeout} s")
        elif self.stop == "caller":
            say(f"{name} was stopped after {took:.1f} s: its caller ended")
        elif self.stop:
            say(f"{name} was stopped by {self.stop} to the supervisor after {took:.1f} s")
        elif os.WIFSIGNALED(self.status):
            say(f"{name} {ended} after {took:.1f} s")
        else:
            return code
        if self.stop:
            import shlex
            say("it ran: " + shlex.join(self.command))
            say(f"it did not end within {self.kill_at - self.stopped:.1f} s: killed with all it had"
                " started" if unended else f"then it {ended}")
        say(where(self.out.whole(), self.err.whole()) or "it had printed nothing")
        return 124 if self.stop == "deadline" else code

    def run_wine(self, norandom, attempts):
        import tempfile
        prefix = os.environ["WINEPREFIX"]
        # In the test run's folder where there is one: a run killed with its test leaves nothing.
        work = tempfile.mkdtemp(prefix="wine-program.", dir=os.environ.get("QORB_SCRATCH_DIR") or None)
        os.environ["QORB_STARTED_FILE"] = f"Z:{work}/started"
        command, stdin = (["setarch", "-R"] if norandom else []) + ["wine"] + self.command, os.open(os.devnull, os.O_RDONLY)
        try:
            for attempt in range(1 if norandom else attempts):
                self.err, self.status = Follower(None), None
                self.pid = spawn(command, False, ((0, stdin), (1, self.out.file), (2, self.err.file)))
                self.wait()
                if (self.stop or os.waitstatus_to_exitcode(self.status) != 1
                        or wine_env("wine_start_failed", self.err.whole()).returncode):
                    break
            self.out.follow()  # what its helpers printed after it
            return self.report(work, prefix)
        finally:
            import shutil
            shutil.rmtree(work, ignore_errors=True)

    def report(self, work, prefix):
        out, err = self.out.whole(), wine_env("wine_output", self.err.whole()).stdout
        own = b"".join(l for l in err.splitlines(True) if not WINE_LINES.match(l))
        code, ended = how(self.status)
        if code == 0:
            write(2, own)
            return 0
        write(2, err)
        name, took = os.path.basename(self.command[0]), time.monotonic() - self.begin
        if self.stop:
            ended = f"was stopped by {self.stop}"
        elif os.WIFEXITED(self.status):
            ended += " (" + MEANINGS.get(code, "see the program's output") + ")"
        say(f"{name} {ended} after {took:.2f} s in {prefix}", "wine-program")
        say(where(out, own) or self.silence(work), "wine-program")
        return code

    def silence(self, work):
        """Why a failed program printed nothing: programs of this tree say when their code starts."""
        with contextlib.suppress(OSError), open(self.command[0], "rb") as f:
            if b"qorb-program-start" in f.read():
                return ("its own code started, but it printed nothing" if os.path.exists(f"{work}/started")
                        else "Wine never got it to its own code: it could not be started (Wine's messages are above)")
        return "it printed nothing"  # not a program of this tree, or one Wine finds by its name


def main(args):
    if len(args) >= 4 and args[0] == "--wine" and args[2].isdigit():
        return Supervisor(args[3:], wine=True).run_wine(args[1] == "yes", int(args[2]))
    if not args or args[0].startswith("--"):
        sys.stderr.write("usage: supervisor.py COMMAND [ARG...] | --wine NORANDOM ATTEMPTS PROGRAM [ARG...]\n")
        return 2
    return Supervisor(args).supervise()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
