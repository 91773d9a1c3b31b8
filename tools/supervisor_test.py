#!/usr/bin/python3
"""Tests of tools/supervisor.py, the one owner of a test's processes: what a command prints
and returns comes through exactly (status 255 too, never taken for a deadline), whatever it
leaves running is ended with it (also a child that made a session of its own), a deadline
stop is said to be one, a signal to the supervisor reaches the command and waits for its
clearing, and a kill of CTest with its whole process group still ends everything. As the
runner of a Wine program, it tells a signal from an exit status and says how far it got.

    supervisor_test.py
"""

import os
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

SUPERVISOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "supervisor.py")
RUNS = 2  # what a supervisor could add depends on which of its processes ends first


def read(path):
    with open(path) as f:
        return f.read()


def alive(pid):
    """Whether PID runs (a zombie has ended)."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            return f.read().rsplit(b")", 1)[1].split()[0] != b"Z"
    except OSError:
        return False


class SupervisorTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.env = dict(os.environ, QORB_TEST_TIMEOUT="60")
        self.spared = []

    def tearDown(self):
        for pid in self.spared:  # a process the supervisor failed to end, not left running
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        subprocess.run(["rm", "-rf", self.work])

    def path(self, name):
        return os.path.join(self.work, name)

    def run_supervised(self, script, stdin=b"", timeout=None, *args):
        env = dict(self.env, QORB_TEST_TIMEOUT=str(timeout)) if timeout else self.env
        return subprocess.run([SUPERVISOR, "sh", "-c", script, "sh", *args], input=stdin,
                              capture_output=True, env=env, timeout=120)

    def assert_ended(self, pidfile, label):
        pids = [int(p) for p in read(pidfile).split()]
        self.spared += pids
        for pid in pids:
            self.assertFalse(alive(pid), f"{label}: process {pid} outlived the supervisor")

    def test_output_and_status_pass_through_exactly(self):
        # LABEL, COMMAND (sh -c; $1 a file for the pids it leaves), standard input, its
        # standard output, standard error and exit status, exactly.
        cases = [
            ("quiet", "exit 0", b"", b"", b"", 0),
            ("both channels", "echo out; echo err >&2", b"", b"out\n", b"err\n", 0),
            ("status 255, as exit -1 gives", "echo out; echo err >&2; exit 255", b"", b"out\n", b"err\n", 255),
            ("status 124, as a deadline gives", "exit 124", b"", b"", b"", 124),
            ("no final line feed, bytes of any value", r"printf 'a\0\377b'; printf 'c\r' >&2; exit 3",
             b"", b"a\0\377b", b"c\r", 3),
            ("the caller's standard input", 'read -r line; echo "read: $line"', b"the line\n",
             b"read: the line\n", b"", 0),
            ("a slow end", "sleep 0.3; echo err >&2", b"", b"", b"err\n", 0),
            ("a child left behind", 'sleep 300 & echo $! >"$1"; echo out', b"", b"out\n", b"", 0),
            ("a child in a session of its own", 'setsid sleep 300 & echo $! >"$1"; echo out',
             b"", b"out\n", b"", 0),
            ("a grandchild in a session of its own, its parent gone",
             'sh -c \'setsid sleep 300 & echo $! >"$1"\' sh "$1"; exit 7', b"", b"", b"", 7),
        ]
        for label, script, stdin, out, err, status in cases:
            for run in range(RUNS):
                with self.subTest(label=label, run=run):
                    pids = self.path(f"pids.{run}")
                    open(pids, "w").close()
                    ran = self.run_supervised(script, stdin, None, pids)
                    self.assertEqual((ran.returncode, ran.stdout, ran.stderr), (status, out, err))
                    self.assert_ended(pids, label)

    def test_deadline_stop_is_said_to_be_one(self):
        # A time-out of 6 s: the deadline at 3 s, SIGKILL at 5.25 s. LABEL, what the command does
        # on SIGTERM, what the supervisor then says it did.
        hang = 'echo "[ RUN      ] Probe.Hangs"; echo "on stderr" >&2; setsid sleep 300 & echo $! >"$1"; '
        cases = [
            ("ends", hang + "sleep 60", "then it was killed by signal 15 (SIGTERM)"),
            ("exits 255", hang + "trap 'exit 255' TERM; sleep 60 & wait", "then it exited with status 255"),
            ("ignores it", hang + "trap '' TERM; while :; do sleep 1; done", "it did not end within 2.2 s: killed with all it had started"),
        ]
        for label, script, then in cases:
            with self.subTest(label=label):
                pids = self.path(f"pids.{label}")
                open(pids, "w").close()
                ran = self.run_supervised(script, b"", 6, pids)
                err = ran.stderr.decode()
                # First, so that a failed check below leaves nothing running.
                self.assert_ended(pids, label)
                self.assertEqual(ran.returncode, 124, err)
                self.assertEqual(ran.stdout, b"[ RUN      ] Probe.Hangs\n")
                self.assertTrue(err.startswith("on stderr\n"), err)
                for want in ("supervisor: sh was stopped at the test's deadline after 3.",
                             "3 s before the test's time-out of 6 s", "supervisor: it ran: sh -c ",
                             then, "supervisor: it was inside the test Probe.Hangs"):
                    self.assertIn(want, err)

    def test_signal_reaches_the_command_and_its_clearing_is_waited_for(self):
        # The command clears for a second when signalled, or ignores signals while it clears
        # after its work: a second signal must not cut that short. Its status is the
        # supervisor's.
        on_signal = textwrap.dedent("""\
            trap 'sleep 1; echo cleared >"$1.cleared"; echo "cleared on $2"; exit 7' $2
            setsid sleep 300 & echo $! >"$1"; : >"$1.ready"; sleep 60 & wait $!""")
        clearing = textwrap.dedent("""\
            setsid sleep 300 & echo $! >"$1"
            trap '' TERM INT HUP; : >"$1.ready"; sleep 1; echo cleared >"$1.cleared"
            echo "cleared on $2"; exit 7""")
        for label, script in (("while it works", on_signal), ("while it clears", clearing)):
            for name in ("TERM", "HUP", "INT"):
                with self.subTest(label=label, signal=name):
                    pids = self.path(f"pids.{name}")
                    for leftover in (pids + ".ready", pids + ".cleared"):
                        if os.path.exists(leftover):
                            os.remove(leftover)
                    open(pids, "w").close()
                    sup = subprocess.Popen([SUPERVISOR, "sh", "-c", script, "sh", pids, name],
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                           stdin=subprocess.DEVNULL, env=self.env)
                    self.wait_ready(pids + ".ready")
                    sup.send_signal(getattr(signal, "SIG" + name))
                    time.sleep(0.2)
                    sup.send_signal(getattr(signal, "SIG" + name))
                    out, err = sup.communicate(timeout=60)
                    self.assertTrue(os.path.exists(pids + ".cleared"), err.decode())
                    self.assertEqual(sup.returncode, 7, err.decode())
                    self.assertEqual(out, f"cleared on {name}\n".encode())
                    self.assertIn(f"supervisor: sh was stopped by SIG{name} to the supervisor", err.decode())
                    self.assertIn("supervisor: then it exited with status 7", err.decode())
                    self.assert_ended(pids, label)

    def wait_ready(self, path):
        end = time.monotonic() + 30
        while not os.path.exists(path):
            self.assertLess(time.monotonic(), end, "the command did not start")
            time.sleep(0.05)

    def test_ctest_killed_with_its_process_group_ends_everything(self):
        # CTest and its test (the supervisor's caller) killed at once, as a stopped test loop
        # or a CI's time-out kills them: the supervisor is not in that group, learns of its
        # caller's death and ends what the test started, a child in a session of its own too.
        project = self.path("project")
        os.mkdir(project)
        pids = self.path("pids")
        open(pids, "w").close()
        with open(os.path.join(project, "CMakeLists.txt"), "w") as f:
            f.write(textwrap.dedent(f"""\
                cmake_minimum_required(VERSION 3.20)
                project(killed NONE)
                enable_testing()
                add_test(NAME hangs COMMAND "{SUPERVISOR}" sh -c [[
                  setsid sleep 300 & echo $! >>"$1"; sleep 300 & echo $! >>"$1"; wait]] sh "{pids}")
                set_tests_properties(hangs PROPERTIES TIMEOUT 120 ENVIRONMENT QORB_TEST_TIMEOUT=120)
                """))
        build = self.path("build")
        subprocess.run(["cmake", "-S", project, "-B", build], check=True, capture_output=True, env=self.env)
        ctest = subprocess.Popen(["ctest"], cwd=build, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, env=self.env, start_new_session=True)
        end = time.monotonic() + 60
        while len(read(pids).split()) < 2:
            self.assertLess(time.monotonic(), end, "the test never started its children")
            time.sleep(0.05)
        os.killpg(ctest.pid, signal.SIGKILL)
        ctest.wait()
        started = [int(p) for p in read(pids).split()]
        self.spared += started
        end = time.monotonic() + 20
        while any(alive(pid) for pid in started) and time.monotonic() < end:
            time.sleep(0.1)
        left = [pid for pid in started if alive(pid)]
        self.assertEqual(left, [], "processes of the killed test left running")

    def test_wine_runner_tells_how_a_program_ended(self):
        # supervisor.py --wine, with a stand-in for wine that runs its arguments. LABEL, the
        # program (sh -c; $1 a file it adds a line to at each start), the signal sent to the
        # runner once it started, its status, standard output, what standard error holds and
        # must not hold, and how many times it was started.
        bin_dir, tmp = self.path("bin"), self.path("tmp")
        os.mkdir(bin_dir)
        os.mkdir(tmp)
        with open(os.path.join(bin_dir, "wine"), "w") as f:
            f.write('#!/bin/sh\nexec "$@"\n')
        os.chmod(os.path.join(bin_dir, "wine"), 0o755)
        env = dict(self.env, PATH=bin_dir + ":" + os.environ["PATH"], WINEPREFIX="/the/prefix", TMPDIR=tmp)
        env.pop("QORB_SCRATCH_DIR", None)
        start = 'echo >>"$1"; '
        refused_once = start + '[ "$(wc -l <"$1")" -gt 1 ] && { echo started; exit 0; }; ' \
            'echo "wine: failed to map the shared user data" >&2; exit 1'
        cases = [
            ("success, Wine's own lines left out",
             start + 'echo out; echo "0024:fixme:ole:x" >&2; echo "wine: note" >&2; echo own >&2',
             None, 0, b"out\n", ["own\n"], ["fixme", "wine"], 1),
            ("exit 148, as 0xC0000094 ends a Windows program",
             start + 'echo "[ RUN      ] Probe.Case"; echo "0024:err:x" >&2; exit 148', None, 148,
             b"[ RUN      ] Probe.Case\n", ["0024:err:x", "wine-program: sh exited with status 148 (see the "
              "program's output) after ", " s in /the/prefix", "wine-program: it was inside the test Probe.Case"],
             ["signal"], 1),
            ("an access violation", start + "echo last words; exit 5", None, 5, b"last words\n",
             ["exited with status 5 (an access violation", "wine-program: its last line: last words"], [], 1),
            ("nothing printed", start + "exit 1", None, 1, b"", ["wine-program: it printed nothing"], [], 1),
            ("killed by SIGUSR1", start + "kill -USR1 $$", None, 138, b"",
             ["wine-program: sh was killed by signal 10 (SIGUSR1) after "], [], 1),
            ("SIGTERM to the runner", start + ': >"$1.ready"; exec sleep 60', signal.SIGTERM, 143, b"",
             ["wine-program: sh was stopped by SIGTERM after "], [], 1),
            ("SIGTERM handled by the program", start + 'trap "exit 3" TERM; : >"$1.ready"; sleep 60 & wait',
             signal.SIGTERM, 3, b"", ["wine-program: sh was stopped by SIGTERM after "], [], 1),
            ("a start refused as randomisation makes it fail, made again", refused_once, None, 0,
             b"started\n", [], ["failed to map"], 2),
            ("another failure, not made again", start + 'echo "wine: other" >&2; exit 1', None, 1, b"",
             ["wine: other"], [], 1),
        ]
        for label, script, sig, status, out, holds, lacks, starts in cases:
            with self.subTest(label=label):
                starts_file = self.path("starts")
                for leftover in (starts_file, starts_file + ".ready"):
                    if os.path.exists(leftover):
                        os.remove(leftover)
                runner = subprocess.Popen([SUPERVISOR, "--wine", "no", "3", "sh", "-c", script, "sh", starts_file],
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
                if sig:
                    self.wait_ready(starts_file + ".ready")
                    runner.send_signal(sig)
                got, err = runner.communicate(timeout=60)
                err = err.decode()
                self.assertEqual((runner.returncode, got), (status, out), err)
                for want in holds:
                    self.assertIn(want, err)
                for unwanted in lacks:
                    self.assertNotIn(unwanted, err)
                self.assertEqual(len(read(starts_file).splitlines()), starts, err)
                self.assertEqual(os.listdir(tmp), [], "the runner left its work folder")

if __name__ == "__main__":
    unittest.main()
