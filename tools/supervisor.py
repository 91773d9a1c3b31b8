#!/usr/bin/python3
"""The one owner of every process a test starts, and of the test's one deadline.

supervisor.py COMMAND [ARG...]: runs COMMAND in a session of its own, as the child
subreaper of all it starts, so that every descendant (one that made a session of its own
too) stays below the supervisor. The supervisor leaves its caller's process group, which a
stopped test loop or a CI's time-out kills whole, and learns of its caller's death through
its parent-death signal instead. COMMAND's output goes to files without a name, followed to
the supervisor's own as it comes: the log keeps all of it, and no process holds a caller's
pipe. When COMMAND ends, all left below is killed and reaped, and its status (128 + N for
signal N) is the supervisor's, nothing added. At the deadline, or when told to stop (SIGTERM,
SIGINT, SIGHUP, its caller's death), COMMAND's group gets the signal (SIGTERM at the
deadline), once, so that the runners clear their prefixes; when COMMAND has ended, or when
the room for that is spent, all below is killed and reaped, and the supervisor says what
ran, why and when it was stopped, how it ended and where it was. A deadline stop exits 124:
the supervisor knows it stopped the run, whatever status COMMAND returned then.
Below a supervisor COMMAND runs as it is: a test has one owner and one deadline.
The deadline: the test's time-out (QORB_TEST_TIMEOUT, set by qorb_test_timeout; an hour by
hand) less a margin, a tenth of it, 20 to 40 s, never more than half of it. The room to
clear ends 5 s before the time-out (a quarter of the margin where it is below 20 s), room
enough for the supervisor's own kill and report.

supervisor.py --owned: exit 0 where the caller runs below a supervisor.
supervisor.py --where OUT [FILE...]: where a run that printed OUT (its standard output) and
FILE... was: the GoogleTest case it was inside, else its last line.
supervisor.py --how-ended FILE COMMAND [ARG...]: runs COMMAND, passes SIGTERM, SIGINT and
SIGHUP on to it, waits for it and writes "exit N" or "signal N" to FILE, which a shell's
status cannot tell apart; exits with that status.
"""
import os
import select
import signal
import sys
import time

PR_SET_PDEATHSIG, PR_SET_CHILD_SUBREAPER = 1, 36
STOPS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
POLL = 0.1  # seconds between looks at the output files


def prctl(option, value):
    import ctypes  # here: the quick modes need none of it, and a start is dear on a busy machine
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(option, ctypes.c_ulong(value), 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl")


def say(text):
    try:  # nobody may be reading any more
        os.write(2, b"supervisor: " + text.encode(errors="replace") + b"\n")
    except OSError:
        pass


def stat(pid):
    """/proc/PID/stat's fields after the name: state, ppid, ...; [] for a process gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            data = f.read()
    except OSError:
        return []
    return data[data.rfind(b")") + 2:].split()


def parent_of(pid):
    fields = stat(pid)
    return int(fields[1]) if fields else 0


def mark(pid):
    return f"{pid} {stat(pid)[19].decode()}"


def owned():
    """Whether a supervisor that QORB_SUPERVISOR names (number and start) is an ancestor:
    the variable alone, exported in a shell or left from an ended run, proves nothing."""
    named = os.environ.get("QORB_SUPERVISOR", "")
    pid = os.getpid()
    while pid > 1:
        pid = parent_of(pid)
        if named.split()[:1] == [str(pid)]:
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    args = f.read().split(b"\0")[:2]
            except OSError:
                return False
            return mark(pid) == named and any(os.path.basename(a) == b"supervisor.py" for a in args)
    return False


def descendants():
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            children.setdefault(parent_of(entry), []).append(int(entry))
    found, todo = [], [os.getpid()]
    while todo:
        below = children.get(todo.pop(), [])
        found += below
        todo += below
    return found


def how(status):
    """A wait status as a shell's status, and in words."""
    if os.WIFSIGNALED(status):
        sig = os.WTERMSIG(status)
        name = signal.Signals(sig).name if sig in signal.Signals._value2member_map_ else "real-time"
        return 128 + sig, f"was killed by signal {sig} ({name})"
    return os.WEXITSTATUS(status), f"exited with status {os.WEXITSTATUS(status)}"


def where(out, *others):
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


def spawn(command, group, fds=(), env=None):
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
        os.execvpe(command[0], command, env or os.environ)
    except OSError as e:
        say(f"cannot run {command[0]}: {e.strerror}")
        os._exit(127 if isinstance(e, FileNotFoundError) else 126)
    finally:
        os._exit(126)


class Follower:
    """A file without a name that COMMAND writes, followed to FD as it grows."""

    def __init__(self, fd):
        self.fd, self.file, self.shown, self.open = fd, os.memfd_create("supervised"), 0, True

    def follow(self):
        while data := os.pread(self.file, 1 << 16, self.shown):
            self.shown += len(data)
            while data and self.open:
                try:
                    data = data[os.write(self.fd, data):]
                except BlockingIOError:
                    select.select([], [self.fd], [], POLL)
                except OSError:
                    self.open = False  # the reader is gone; the file keeps it all

    def whole(self):
        return os.pread(self.file, self.shown, 0)


class Supervisor:
    def __init__(self, command):
        self.command, self.begin = command, time.monotonic()
        timeout = os.environ.get("QORB_TEST_TIMEOUT", "3600")
        if not timeout.isdigit() or int(timeout) < 1:
            say(f"QORB_TEST_TIMEOUT must be a whole number of seconds, not '{timeout}'")
            sys.exit(2)
        self.timeout = int(timeout)
        self.margin = min(max(self.timeout // 10, 20), 40, self.timeout // 2)
        self.deadline = self.begin + self.timeout - self.margin
        self.last = self.begin + self.timeout - (5 if self.margin >= 20 else self.margin / 4)
        self.stop = self.kill_at = self.status = None
        self.signals = []

    def run(self):
        caller = os.getppid()
        try:
            os.setsid()
        except OSError:
            pass  # it leads its group already, as a shell's job does
        prctl(PR_SET_CHILD_SUBREAPER, 1)
        wake, wake_w = os.pipe()
        os.set_blocking(wake, False)
        os.set_blocking(wake_w, False)
        signal.set_wakeup_fd(wake_w)
        for sig in STOPS + (signal.SIGCHLD,):
            signal.signal(sig, lambda sig, frame: self.signals.append(sig))
        prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
        if os.getppid() != caller:
            self.signals.append(signal.SIGTERM)
        self.out, self.err = Follower(1), Follower(2)
        env = dict(os.environ, QORB_SUPERVISOR=mark(os.getpid()))
        self.pid = spawn(self.command, True, ((1, self.out.file), (2, self.err.file)), env)
        while True:
            now = time.monotonic()
            while self.signals:
                sig = self.signals.pop(0)
                if sig != signal.SIGCHLD:
                    stop = "caller" if os.getppid() != caller else signal.Signals(sig).name
                    self.stop_run(stop, sig, min(now + self.last - self.deadline, self.last))
            if now >= self.deadline:
                self.stop_run("deadline", signal.SIGTERM, self.last)
            self.reap()
            self.out.follow()
            self.err.follow()
            if self.status is not None or (self.kill_at and now >= self.kill_at):
                return self.finish()
            select.select([wake], [], [], min(POLL, max(0, (self.kill_at or self.deadline) - now)))
            try:
                while os.read(wake, 64):
                    pass
            except BlockingIOError:
                pass

    def stop_run(self, why, sig, kill_at):
        """Once only: a second signal must not cut short the clearing the first began."""
        if self.stop is None:
            self.stop, self.stopped, self.kill_at = why, time.monotonic(), kill_at
            try:
                os.killpg(self.pid, sig)
            except ProcessLookupError:  # it has not made its group yet
                try:
                    os.kill(self.pid, sig)
                except OSError:
                    pass
            except OSError:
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


def how_ended(path, command):
    child = spawn(command, False)

    def pass_on(sig, frame):
        try:
            os.kill(child, sig)
        except OSError:
            pass

    for sig in STOPS:
        signal.signal(sig, pass_on)
    status = os.waitpid(child, 0)[1]
    with open(path, "w") as f:
        f.write(f"signal {os.WTERMSIG(status)}\n" if os.WIFSIGNALED(status) else
                f"exit {os.WEXITSTATUS(status)}\n")
    return how(status)[0]


def main(args):
    if args == ["--owned"]:
        return 0 if owned() else 1
    if len(args) >= 2 and args[0] == "--where":
        data = []
        for path in args[1:]:
            with open(path, "rb") as f:
                data.append(f.read())
        said = where(*data)
        return print(said) if said else 0
    if len(args) >= 3 and args[0] == "--how-ended":
        return how_ended(args[1], args[2:])
    if not args or args[0].startswith("--"):
        sys.stderr.write("usage: supervisor.py COMMAND [ARG...] | --owned | --where OUT [FILE...]"
                         " | --how-ended FILE COMMAND [ARG...]\n")
        return 2
    if owned():
        try:
            os.execvp(args[0], args)
        except OSError as e:
            say(f"cannot run {args[0]}: {e.strerror}")
            return 127 if isinstance(e, FileNotFoundError) else 126
    return Supervisor(args).run()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
