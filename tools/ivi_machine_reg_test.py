#!/usr/bin/env python3
"""Tests of the registry text that tools/ivi-machine.sh reads and writes: a value read from
exports as Wine writes them, the system Path gaining and losing the IVI Bin folder, and .reg
files for `reg import` that read back as they were asked for.

    ivi_machine_reg_test.py
"""

import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ivi_machine_reg.py")
ENV = "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Session Manager\\Environment"
BIN = "C:\\Program Files\\IVI Foundation\\IVI\\Bin"
SYSTEM_PATH = "%SystemRoot%\\system32;%SystemRoot%"


def run(*args, stdin=""):
    done = subprocess.run([sys.executable, SCRIPT, *args], input=stdin.encode("utf-8"),
                          capture_output=True, timeout=60)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


def utf16_hex(text, per_line=None):
    """TEXT as Wine exports an expandable string, broken after every PER_LINE bytes."""
    raw = ["%02x" % b for b in (text + "\0").encode("utf-16-le")]
    if not per_line:
        return "hex(2):" + ",".join(raw)
    rows = [",".join(raw[i:i + per_line]) for i in range(0, len(raw), per_line)]
    return "hex(2):" + ",\\\n  ".join(rows)


def export(*values, subkey_values=()):
    lines = ["Windows Registry Editor Version 5.00", "", "[%s]" % ENV, *values, ""]
    if subkey_values:
        lines += ["[%s\\Sub]" % ENV, *subkey_values, ""]
    return "\n".join(lines) + "\n"


class ValueTest(unittest.TestCase):
    CASES = [
        # (what, export, name, expected (status, output))
        ("an expandable string over lines", export('"PATH"=' + utf16_hex(SYSTEM_PATH, 20)), "PATH",
         (0, "expand_sz\n" + SYSTEM_PATH + "\n")),
        ("the name in another case", export('"Path"=' + utf16_hex(SYSTEM_PATH)), "PATH",
         (0, "expand_sz\n" + SYSTEM_PATH + "\n")),
        ("a string with escapes", export('"OS"="C:\\\\a \\"b\\""'), "OS", (0, 'sz\nC:\\a "b"\n')),
        ("a letter outside ASCII", export('"PATH"=' + utf16_hex("C:\\Büro")), "PATH",
         (0, "expand_sz\nC:\\Büro\n")),
        ("no such value", export('"OS"="Windows_NT"'), "PATH", (3, "")),
        ("the value in a subkey alone", export('"OS"="x"', subkey_values=['"PATH"="y"']), "PATH", (3, "")),
        ("a name that only ends like it", export('"XPATH"="x"'), "PATH", (3, "")),
    ]

    def test_cases(self):
        for what, text, name, expected in self.CASES:
            with self.subTest(what):
                status, out, _ = run("value", name, stdin=text)
                self.assertEqual((status, out), expected)

    def test_refused(self):
        for what, text in [("no key", "Windows Registry Editor Version 5.00\n"),
                           ("a number", export('"PATH"=dword:00000001')),
                           ("an export cut inside a value",
                            "Windows Registry Editor Version 5.00\n\n[%s]\n\"PATH\"=hex(2):41,00,\\\n" % ENV)]:
            with self.subTest(what):
                status, out, err = run("value", "PATH", stdin=text)
                self.assertEqual(status, 2, out)
                self.assertTrue(err.startswith("ivi_machine_reg: "), err)


class PathTest(unittest.TestCase):
    ADD = [
        (SYSTEM_PATH, SYSTEM_PATH + ";" + BIN),
        (SYSTEM_PATH + ";", SYSTEM_PATH + ";" + BIN),
        ("", BIN),
    ]
    REMOVE = [
        # (old, expected (status, new)): the last element equal to it, letters in any case
        (SYSTEM_PATH + ";" + BIN, (0, SYSTEM_PATH)),
        (SYSTEM_PATH + ";" + BIN.upper(), (0, SYSTEM_PATH)),
        (BIN + ";" + SYSTEM_PATH + ";" + BIN, (0, BIN + ";" + SYSTEM_PATH)),
        (SYSTEM_PATH + ";" + BIN + ";D:\\tools", (0, SYSTEM_PATH + ";D:\\tools")),
        (BIN, (0, "")),
        (SYSTEM_PATH + ";" + BIN + "\\sub", (3, "")),
        (SYSTEM_PATH, (3, "")),
    ]

    def test_add(self):
        for old, new in self.ADD:
            with self.subTest(old):
                self.assertEqual(run("path-add", old, BIN)[:2], (0, new + "\n"))

    def test_remove(self):
        for old, (status, new) in self.REMOVE:
            with self.subTest(old):
                self.assertEqual(run("path-remove", old, BIN)[:2], (status, new + "\n" if status == 0 else ""))

    def test_add_then_remove_gives_it_back(self):
        for old, _ in self.ADD[::2]:
            with self.subTest(old):
                added = run("path-add", old, BIN)[1].rstrip("\n")
                self.assertEqual(run("path-remove", added, BIN)[1].rstrip("\n"), old)


class RegFileTest(unittest.TestCase):
    def regfile(self, ops):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "x.reg")
            status, _, err = run("regfile", out, stdin=ops)
            if status != 0:
                return status, err
            with open(out, "rb") as f:
                return status, f.read()

    def test_reads_back_as_asked(self):
        cases = [("sz", "C:\\Program Files\\IVI Foundation\\IVI\\"), ("sz", 'a "quoted" Büro'),
                 ("expand_sz", SYSTEM_PATH + ";" + BIN)]
        for kind, data in cases:
            with self.subTest(data):
                status, raw = self.regfile("set\t%s\tPATH\t%s\t%s\n" % ("HKLM" + ENV[18:], kind, data))
                self.assertEqual(status, 0, raw)
                self.assertTrue(raw.startswith(b"\xff\xfe"), "reg import reads UTF-16 with its mark")
                text = raw.decode("utf-16")
                self.assertIn("\r\n", text)
                self.assertEqual(run("value", "PATH", stdin=text.replace("\r\n", "\n"))[:2],
                                 (0, "%s\n%s\n" % (kind, data)))

    def test_delete_key(self):
        status, raw = self.regfile("delete-key\tHKLM\\SOFTWARE\\IVI\n")
        self.assertEqual(status, 0)
        self.assertIn("[-HKEY_LOCAL_MACHINE\\SOFTWARE\\IVI]", raw.decode("utf-16").splitlines())

    def test_refused(self):
        for what, ops in [("an unknown operation", "add\tHKLM\\X\n"),
                          ("an unknown type", "set\tHKLM\\X\tn\tdword\t1\n"),
                          ("no hive", "delete-key\tSOFTWARE\\IVI\n"),
                          ("a hive alone", "delete-key\tHKLM\n"),
                          ("a key that closes its brackets", "delete-key\tHKLM\\A]\n"),
                          ("a line break in a value", "set\tHKLM\\X\tn\tsz\ta\rb\n")]:
            with self.subTest(what):
                status, err = self.regfile(ops)
                self.assertEqual(status, 2)
                self.assertIn("ivi_machine_reg: ", err)


if __name__ == "__main__":
    unittest.main()
