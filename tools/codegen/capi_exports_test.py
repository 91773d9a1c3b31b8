#!/usr/bin/env python3
"""Tests of the C export generator: the real table, and the faults it must refuse.

    capi_exports_test.py <repository root>
"""

import os
import sys
import tempfile
import textwrap
import unittest

# Nothing is written into the source tree, not even compiled modules.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import capi_exports  # noqa: E402
from capi_exports import TableError, read_table, read_com_part  # noqa: E402

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else
                       os.path.join(os.path.dirname(__file__), "..", ".."))


# Every file a test writes goes here; the folder goes when the run ends, however it ends.
WORK = tempfile.TemporaryDirectory(prefix="capi_exports_test.")


def write(text):
    f = tempfile.NamedTemporaryFile("w", suffix=".txt", dir=WORK.name, delete=False)
    f.write(textwrap.dedent(text))
    f.close()
    return f.name


class RealTable(unittest.TestCase):
    def setUp(self):
        self.rows = read_table(os.path.join(ROOT, "capi", "export_table.txt"))

    def test_fifty_seven_exports_each_once(self):
        self.assertEqual(len(self.rows), 57)
        self.assertEqual(len({r.name for r in self.rows}), 57)

    def test_every_body_generates(self):
        for row in self.rows:
            body = capi_exports.BODIES[row.family](row)
            self.assertTrue(body.startswith(("capi::", "Init", "Close", "Dispatch")), body)

    def test_ordinals_follow_the_com_part(self):
        part = write("""
            ; comment
            LIBRARY X.dll
            EXPORTS
            DllCanUnloadNow @1 PRIVATE
            DllGetClassObject @2 PRIVATE
        """)
        out = os.path.join(WORK.name, "exports.def")
        capi_exports.write_def(self.rows, read_com_part(part), "X.dll", out)
        with open(out) as f:
            lines = [line.strip() for line in f if line.strip() and not line.startswith(";")]
        self.assertEqual(lines[:4], ["LIBRARY X.dll", "EXPORTS", "DllCanUnloadNow @1 PRIVATE",
                                     "DllGetClassObject @2 PRIVATE"])
        self.assertEqual(lines[4], "QORBRTDSimulator_init @6")
        self.assertEqual(lines[-1], "QORBRTDSimulator_GetPresetPoints @62")


class Faults(unittest.TestCase):
    def refused(self, table, message):
        path = write(table)
        with self.assertRaises(TableError) as caught:
            for row in read_table(path):
                capi_exports.BODIES[row.family](row)
        self.assertIn(message, str(caught.exception))

    def test_missing_column(self):
        self.refused("Abort | ViSession Vi | A\n", "expected 5 columns")

    def test_unknown_family(self):
        self.refused("Abort | ViSession Vi | Q | IX::Abort |\n", "unknown family")

    def test_null_text_where_none_is_used(self):
        self.refused("Abort | ViSession Vi | A | IX::Abort | text\n", "not used")

    def test_null_text_missing(self):
        self.refused("Get | ViSession Vi, ViInt32* V | B | IX::get_V |\n", "missing")

    def test_value_family_without_its_pointer(self):
        self.refused("Get | ViSession Vi, ViInt32 V | B | IX::get_V | t\n", "out pointer")

    def test_text_family_without_its_buffer(self):
        self.refused("Get | ViSession Vi, ViInt32 Size, ViChar[] T | C | IX::get_T |\n", "BufferSize")

    def test_array_without_count(self):
        self.refused("Put | ViSession Vi, ViConstString C, const ViReal64[] P | E | IX::Put |\n",
                     "count before it")

    def test_function_twice(self):
        self.refused("Abort | ViSession Vi | A | IX::Abort |\nAbort | ViSession Vi | A | IX::Abort |\n",
                     "listed twice")

    def test_com_ordinal_in_the_c_range(self):
        with self.assertRaises(TableError):
            read_com_part(write("DllCanUnloadNow @6 PRIVATE\n"))


if __name__ == "__main__":
    unittest.main()
