#!/usr/bin/env python3
"""Tests of the reader of a class key's .reg export that tools/register.sh asks who holds
the Configuration Server's class: a table of exports as Wine writes them, each with the
verdict the stand-in would reach, and the texts it must refuse rather than read as free.

    store_class_holder_test.py
"""

import os
import subprocess
import sys
import textwrap
import unittest

# Nothing is written into the source tree, not even compiled modules.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from store_class_holder import RegError, holder, read_export  # noqa: E402

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "store_class_holder.py")
CLASS = "{EBC90D48-10D2-4E40-AE35-C993E127B815}"
KEY = "HKCR\\CLSID\\" + CLASS
ROOT = "[HKEY_CLASSES_ROOT\\CLSID\\" + CLASS
STANDIN = "Z:\\\\build dir\\\\dist\\\\IviConfigServerStandIn.dll"  # as .reg text escapes it
OTHER = "C:\\Program Files\\IVI Foundation\\IVI\\Bin\\IviConfigServer.dll"


def utf16_hex(text, per_line=None):
    """TEXT as Wine exports an expandable string: hex(2) bytes with its NUL, the list
    broken over continuation lines after every PER_LINE bytes."""
    raw = ["%02x" % b for b in (text + "\0").encode("utf-16-le")]
    if not per_line:
        return "hex(2):" + ",".join(raw)
    rows = [",".join(raw[i:i + per_line]) for i in range(0, len(raw), per_line)]
    return "hex(2):" + ",\\\n  ".join(rows)


def export(*sections):
    """A .reg export of the class key: each section a (subkey, [value line, ...]) pair,
    subkey "" for the class key itself, which comes first (with no values when not given),
    as Wine writes it."""
    if not sections or sections[0][0] != "":
        sections = (("", []),) + sections
    out = ["Windows Registry Editor Version 5.00", ""]
    for subkey, values in sections:
        out.append(ROOT + ("\\" + subkey if subkey else "") + "]")
        out.extend(values)
        out.append("")
    return "\n".join(out) + "\n"


STANDIN_SHELL = [("", ['@="IVI Configuration Store (stand-in)"']),
                 ("InprocServer32", ['@="%s"' % STANDIN, '"ThreadingModel"="Both"'])]
LONG_PATH = "C:\\Program Files\\Some Vendor\\A folder whose name runs on\\ü\\IviConfigServer.dll"

# (what the export shows, the export, the verdict, the path)
CASES = [
    ("the stand-in's own registration", export(*STANDIN_SHELL),
     "inproc", STANDIN.replace("\\\\", "\\")),
    ("a description and an empty server key", export(("", ['@="IVI Configuration Store (stand-in)"']),
                                                      ("InprocServer32", ['@=""', '"ThreadingModel"="Both"'])),
     "free", ""),
    ("a class key with nothing in it", export(("", [])), "free", ""),
    ("a blank path (spaces and a tab) beside nothing else", export(("InprocServer32", ['@=" \t "'])), "free", ""),
    ("names in another case", export(("", []), ("INPROCSERVER32", ['"threadingMODEL"="Apartment"'])),
     "free", ""),
    ("another server's path", export(("InprocServer32", ['@="%s"' % OTHER.replace("\\", "\\\\")])),
     "inproc", OTHER),
    ("a path with quotes and backslashes escaped",
     export(("InprocServer32", ['@="\\"C:\\\\a \\\\\\"b\\\\c.dll\\""'])), "inproc", '"C:\\a \\"b\\c.dll"'),
    ("a path that ends at a NUL", export(("InprocServer32", ['@="C:\\\\x.dll\\0C:\\\\y.dll"'])),
     "inproc", "C:\\x.dll"),
    ("an expandable path on one line", export(("InprocServer32", ["@=" + utf16_hex("%SystemRoot%\\s.dll")])),
     "inproc", "%SystemRoot%\\s.dll"),
    ("an expandable path over continuation lines",
     export(("InprocServer32", ["@=" + utf16_hex(LONG_PATH, per_line=25), '"ThreadingModel"="Both"'])),
     "inproc", LONG_PATH),
    ("a REG_SZ written as hex(1)", export(("InprocServer32", ["@=hex(1):43,00,3a,00,5c,00,61,00,00,00"])),
     "inproc", "C:\\a"),
    ("a path that is a number", export(("InprocServer32", ["@=dword:00000001"])), "entries", ""),
    ("a path that is a list of strings, over continuation lines",
     export(("InprocServer32", ["@=hex(7):61,00,00,00,\\", "  62,00,00,00,00,00"])), "entries", ""),
    ("a ProgID beside an empty server key",
     export(("InprocServer32", ['@=""']), ("ProgID", ['@="IviConfigServer.IviConfigStore.1"'])), "entries", ""),
    ("a subkey below the server key", export(("InprocServer32", []), ("InprocServer32\\Extra", [])),
     "entries", ""),
    ("a value of another name in the server key",
     export(("InprocServer32", ['@=""', '"Class"="X"'])), "entries", ""),
    ("a named value in the class key", export(("", ['"AppID"="{00000000-0000-0000-0000-000000000001}"'])),
     "entries", ""),
    ('a value named "@", which is not the description', export(("", ['"@"="x"'])), "entries", ""),
    ("a value name with an escaped quote", export(("", ['"Odd\\"Name\\\\x"=dword:00000005'])), "entries", ""),
    ("another server's local server", export(("LocalServer32", ['@="C:\\\\Tools\\\\store.exe"'])),
     "local", "C:\\Tools\\store.exe"),
    ("another server's expandable local server, over continuation lines",
     export(("LocalServer32", ["@=" + utf16_hex(LONG_PATH.replace(".dll", ".exe"), per_line=16)])),
     "local", LONG_PATH.replace(".dll", ".exe")),
    ("a local server beside the stand-in's server", export(*STANDIN_SHELL, ("LocalServer32", ['@="C:\\\\s.exe"'])),
     "inproc", STANDIN.replace("\\\\", "\\")),
    ("a local server whose path is a number", export(("LocalServer32", ["@=dword:00000002"])), "entries", ""),
    ("a blank local server", export(("LocalServer32", ['@=" "'])), "entries", ""),
    ("an empty server key beside a TypeLib key naming the stand-in's library",
     export(("InprocServer32", ['@=""']), ("TypeLib", ['@="{88412078-3AAC-4C9F-840C-B44E3AED4034}"'])), "free", ""),
    ("a TypeLib key naming another library",
     export(("InprocServer32", ['@=""']), ("TypeLib", ['@="{00000000-0000-0000-0000-000000000002}"'])),
     "entries", ""),
    ("a TypeLib key with no library", export(("TypeLib", [])), "entries", ""),
    ("a TypeLib key with a value of another name",
     export(("TypeLib", ['@="{88412078-3AAC-4C9F-840C-B44E3AED4034}"', '"Version"="1.0"'])), "entries", ""),
    ("the stand-in's registration with its TypeLib key",
     export(*STANDIN_SHELL, ("TypeLib", ['@="{88412078-3AAC-4C9F-840C-B44E3AED4034}"'])),
     "inproc", STANDIN.replace("\\\\", "\\")),
    ("comments, blank lines and Windows line ends",
     export(("", ["; a comment", ""]), ("InprocServer32", ['@=""'])).replace("\n", "\r\n"), "free", ""),
]

# Texts that are no export of the key: never read as free.
REFUSED = [
    ("nothing at all", ""),
    ("no header", export(("", [])).split("\n", 2)[2]),
    ("no class key", "Windows Registry Editor Version 5.00\n\n"),
    ("a key outside the class", export(("", []), ) + "[HKEY_CLASSES_ROOT\\CLSID\\{0}]\n"),
    ("a value before any key", "Windows Registry Editor Version 5.00\n@=\"x\"\n" + export(("", []))),
    ("an unterminated string", export(("InprocServer32", ['@="C:\\\\x.dll']))),
    ("an unknown escape", export(("InprocServer32", ['@="C:\\x.dll"']))),
    ("hex data cut short", export(("InprocServer32", ["@=hex(2):43,00,3a,\\"])).rstrip("\n") + "\n"),
    ("hex data that is no hex", export(("InprocServer32", ["@=hex(2):4g,00"]))),
    ("a line that is no value", export(("InprocServer32", ["ThreadingModel=Both"]))),
    ("a key line without its bracket", export(("", [])).replace("}]", "}")),
]


class Verdicts(unittest.TestCase):
    def test_each_export_gets_the_stand_ins_verdict(self):
        for label, text, verdict, path in CASES:
            with self.subTest(label):
                self.assertEqual(holder(read_export(KEY, text)), (verdict, path))

    def test_the_key_is_found_under_either_root_name_and_any_case(self):
        text = export(*STANDIN_SHELL)
        for key in (KEY, "HKEY_CLASSES_ROOT\\CLSID\\" + CLASS, KEY.lower()):
            with self.subTest(key):
                self.assertEqual(holder(read_export(key, text))[0], "inproc")

    def test_texts_that_are_no_export_of_the_key_are_refused(self):
        for label, text in REFUSED:
            with self.subTest(label):
                with self.assertRaises(RegError):
                    read_export(KEY, text)


class Program(unittest.TestCase):
    def run_script(self, text, *args):
        return subprocess.run([sys.executable, SCRIPT, *args], input=text.encode("utf-8"),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)

    def test_prints_the_verdict_and_the_path_each_ended_by_a_nul(self):
        path = "C:\\Tools\\name with\nline end ü.dll"
        text = export(("InprocServer32", ['@="%s"' % path.replace("\\", "\\\\").replace("\n", "\\n")]))
        result = self.run_script(text, KEY)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, ("inproc\0" + path + "\0").encode("utf-8"))

    def test_a_text_it_cannot_read_exits_2_saying_why(self):
        for text in ("", "\xff garbage", export(("", [])).replace("}]", "}")):
            with self.subTest(text[:20]):
                result = self.run_script(text, KEY)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                self.assertIn(b"store_class_holder: ", result.stderr)

    def test_bytes_that_are_no_utf8_exit_2(self):
        result = subprocess.run([sys.executable, SCRIPT, KEY], input=b"\xff\xfe", stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, check=False)
        self.assertEqual(result.returncode, 2)

    def test_without_a_key_it_shows_its_use(self):
        result = self.run_script(export(("", [])))
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"usage:", result.stderr)


if __name__ == "__main__":
    unittest.main()
