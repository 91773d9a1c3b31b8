#!/usr/bin/env python3
"""Tests of the method table reader, the IDL check and the generated entry bodies.

    com_bodies_test.py <repository root>
"""

import os
import sys
import tempfile
import textwrap
import unittest

# Nothing is written into the source tree, not even compiled modules.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import com_bodies  # noqa: E402
from com_method_table import TableError, read_table  # noqa: E402
from idl_reader import parse_idl, read_idl  # noqa: E402

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else
                       os.path.join(os.path.dirname(__file__), "..", ".."))
IVI = ["IIviDriver", "IIviDriverOperation", "IIviDriverIdentity", "IIviComponentIdentity",
       "IIviDriverUtility"]

SMALL_IDL = """
    // A help string may hold anything: "]);{},
    [object, uuid(1-2-3-4-5), helpstring("base; (with) [brackets], \\"quotes\\"")]
    interface IBase : IUnknown
    {
        [propget, helpstring("x;y")] HRESULT Level([out, retval] double* Val);
        [propput] HRESULT Level([in] double val);
    };
    [object, uuid(1-2-3-4-6)]
    interface IThing : IBase
    {
        HRESULT Fill([in] BSTR Name, [in, out] SAFEARRAY(double)* Points);
        HRESULT Stop();
    };
    coclass Thing { [default] interface IThing; };
"""

SMALL_TABLE = """
    class Thing thing
    interface IThing
      get_Level  IBase   exempt
          Val     double*      retval  val     Out    val     clear
      put_Level  IBase   check
          val     double       in      val     In     -       -
      Fill       IThing  check
          Name    BSTR         in      Name    In     -       -
          Points  SAFEARRAY**  inout   Points  InOut  Points  -
      Stop       IThing  check
"""


def table_from(text):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write(textwrap.dedent(text))
    try:
        return read_table(f.name)
    finally:
        os.unlink(f.name)


def problems(table_text, idl_text=SMALL_IDL):
    return com_bodies.check_against_idl(table_from(table_text), parse_idl(idl_text), [])


class DriverTable(unittest.TestCase):
    def test_agrees_with_both_type_libraries(self):
        classes = read_table(os.path.join(ROOT, "com", "com_methods.txt"))
        idl = read_idl(os.path.join(ROOT, "com", "qorb_rtd_simulator.idl"),
                       os.path.join(ROOT, "platform", "ivi_driver_typelib",
                                    "ivi_driver_typelib.idl"))
        self.assertEqual([], com_bodies.check_against_idl(classes, idl, IVI))
        by_name = {c.name: c for c in classes}
        self.assertEqual(91, len(by_name["QORBRTDSimulator"].methods))
        self.assertEqual(28, len(by_name["QORBRTDSimulatorChannel"].methods))
        exempt = [m.name for c in classes for m in c.methods if not m.checks_initialized]
        self.assertEqual(19, len(exempt))


class IdlCheck(unittest.TestCase):
    def test_small_table_agrees(self):
        self.assertEqual([], problems(SMALL_TABLE))

    def test_every_difference_is_named(self):
        cases = {
            "type": (SMALL_TABLE.replace("val     double       in", "val     float        in"),
                     "put_Level: parameters differ"),
            "direction": (SMALL_TABLE.replace("Points  SAFEARRAY**  inout", "Points  SAFEARRAY**  in   "),
                          "Fill: parameters differ"),
            "name": (SMALL_TABLE.replace("Name    BSTR", "Nome    BSTR"), "Fill: parameters differ"),
            "missing": (SMALL_TABLE.replace("  Stop       IThing  check\n", ""),
                        "IThing::Stop (declared by IThing) is missing"),
            "extra": (SMALL_TABLE + "  Go  IThing  check\n", "IThing::Go is not in the IDL"),
            "order": (SMALL_TABLE.replace("  Stop       IThing  check\n", "").replace(
                          "  Fill ", "  Stop       IThing  check\n  Fill "),
                      "the IDL has Fill at this place"),
            "declared by": (SMALL_TABLE.replace("get_Level  IBase", "get_Level  IThing"),
                            "declared by IBase in the IDL, not IThing"),
            "coclass": (SMALL_TABLE.replace("interface IThing", "interface IBase"),
                        "the coclass lists IThing, the table does not"),
        }
        for what, (table, expected) in cases.items():
            with self.subTest(what):
                found = problems(textwrap.dedent(table))
                self.assertTrue(any(expected in p for p in found), found)

    def test_unknown_interface_is_refused(self):
        with self.assertRaises(TableError):
            problems(SMALL_TABLE.replace("interface IThing", "interface INothing"))


class TableForms(unittest.TestCase):
    def test_meaningless_forms_are_refused(self):
        param = "get_Level  IBase   exempt\n"
        cases = {
            "retval kept": "Val double* retval val Out val -",
            "retval unchecked": "Val double* retval val Out - clear",
            "null check of a value": "val double in val In val -",
            "masked pointer": "Val double* inout val Masked Val -",
            "array unchecked": "P SAFEARRAY** inout P InOut - -",
            "InOut value": "val double in val InOut - -",
            "unknown direction": "val double out val Out val -",
        }
        for what, line in cases.items():
            with self.subTest(what):
                with self.assertRaises(TableError):
                    table_from(f"class Thing thing\ninterface IThing\n{param}{line}\n")
        with self.assertRaises(TableError):
            table_from("class Thing thing\ninterface IThing\nStop IThing maybe\n")
        with self.assertRaises(TableError):
            table_from("class Thing thing\ninterface IThing\nStop IThing check extra\n")


class GeneratedBodies(unittest.TestCase):
    def test_each_form_reaches_the_body(self):
        shims = com_bodies.shims_header(table_from(SMALL_TABLE)[0])
        self.assertIn("class __IThing : public IThing", shims)
        self.assertIn('__uuidof(IBase), "IBase",', shims)
        self.assertIn("entry_body::kExempt", shims)
        self.assertIn("return self->IThing_Fill(Name, Points);", shims)
        self.assertIn('entry_body::Out("val", Val, "val", entry_body::kClear)', shims)
        self.assertIn('entry_body::InOutArray("Points", Points, "Points")', shims)

    def test_special_forms_of_the_driver(self):
        classes = read_table(os.path.join(ROOT, "com", "com_methods.txt"))
        text = "\n".join(com_bodies.shims_header(c) for c in classes)
        self.assertIn('entry_body::InArray("*PresetPoints", PresetPoints, "PresetPoints")', text)
        self.assertIn('entry_body::Masked("Password")', text)
        self.assertFalse('In("Password"' in text, "a password traced as a value")
        self.assertIn('entry_body::Out("Value", Value, "Value", entry_body::kKeep)', text)

    def test_adaptor_declarations(self):
        text = com_bodies.adaptors_header(table_from(SMALL_TABLE)[0])
        self.assertIn("class ThingAdaptors {", text)
        self.assertIn("virtual HRESULT IBase_get_Level(double* Val) = 0;", text)
        self.assertIn("virtual HRESULT IThing_Stop() = 0;", text)


if __name__ == "__main__":
    unittest.main()
