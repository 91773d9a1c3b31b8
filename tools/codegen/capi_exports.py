#!/usr/bin/env python3
"""Generates the exported C functions of the driver DLL from capi/export_table.txt.

Writes two files:
  --cpp  the definitions: one extern "C" function per table row, whose body calls the
         shared family code inside capi::Guarded; it includes the public header, so a
         definition that does not match its declaration fails the build
  --def  the DLL's module-definition file: the COM entry points from --com-part (ordinals
         1-5), then every C function from ordinal 6 in table order

Usage: capi_exports.py --table T --com-part P --library NAME --cpp OUT.cpp --def OUT.def
"""

import argparse
import re
import sys

FIRST_ORDINAL = 6
PREFIX = "QORBRTDSimulator_"
FAMILIES = {"call", "A", "B", "C", "D", "E", "F"}


class TableError(Exception):
    pass


class Param:
    """One C parameter: its table type ("ViInt32*", "ViChar[256]", ...) and name."""

    def __init__(self, text):
        match = re.fullmatch(r"(const )?(\w+)(\*|\[\d*\])? (\w+)", text.strip())
        if not match:
            raise TableError("cannot read parameter '%s'" % text.strip())
        self.const = match.group(1) or ""
        self.base = match.group(2)
        self.suffix = match.group(3) or ""
        self.name = match.group(4)

    @property
    def is_pointer(self):
        return self.suffix == "*"

    @property
    def is_array(self):
        return self.suffix.startswith("[")

    def declaration(self):
        if self.is_array:
            return "%s%s %s%s" % (self.const, self.base, self.name, self.suffix)
        return "%s%s%s %s" % (self.const, self.base, self.suffix, self.name)


class Row:
    def __init__(self, line_number, cells):
        if len(cells) != 5:
            raise TableError("line %d: expected 5 columns, found %d" % (line_number, len(cells)))
        self.line = line_number
        self.name, params, self.family, called, self.null_text = cells
        if not re.fullmatch(r"\w+", self.name):
            raise TableError("line %d: bad function name '%s'" % (line_number, self.name))
        if self.family not in FAMILIES:
            raise TableError("line %d: unknown family '%s'" % (line_number, self.family))
        self.params = [Param(p) for p in params.split(",")] if params else []
        self.called = [c.strip() for c in called.split(",")]
        needs_null_text = self.family in ("B", "F") or (self.family == "D" and len(self.called) == 1)
        if needs_null_text != bool(self.null_text):
            raise TableError("line %d: the null text is %s for family %s"
                             % (line_number, "missing" if needs_null_text else "not used", self.family))

    def fail(self, why):
        raise TableError("line %d (%s): %s" % (self.line, self.name, why))


def read_table(path):
    rows = []
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            rows.append(Row(number, [c.strip() for c in line.split("|")]))
    names = [r.name for r in rows]
    duplicates = sorted({n for n in names if names.count(n) > 1})
    if duplicates:
        raise TableError("functions listed twice: " + ", ".join(duplicates))
    return rows


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def interface_of(row, method):
    if "::" not in method:
        row.fail("'%s' is not Interface::Method" % method)
    return method.split("::")[0]


def session_first(row):
    if not row.params or row.params[0].base != "ViSession" or row.params[0].is_pointer:
        row.fail("a driver call takes the session first")
    return row.params[0].name, row.params[1:]


def body_call(row):
    return "%s(%s)" % (row.called[0], ", ".join(p.name for p in row.params))


def body_a(row):
    vi, rest = session_first(row)
    iface = interface_of(row, row.called[0])
    args = [vi, "&" + row.called[0]] + [p.name for p in rest]
    return "capi::CallDriver<%s>(%s)" % (iface, ", ".join(args))


def body_b(row):
    vi, rest = session_first(row)
    if not rest or not rest[-1].is_pointer:
        row.fail("family B ends with its out pointer")
    iface = interface_of(row, row.called[0])
    args = [vi, c_string(row.null_text), rest[-1].name, "&" + row.called[0]]
    return "capi::CallForValue<%s>(%s)" % (iface, ", ".join(args + [p.name for p in rest[:-1]]))


def buffer_pair(row, params):
    """The BufferSize and ViChar[] buffer at the end of params."""
    if (len(params) < 2 or params[-1].suffix != "[]" or params[-1].base != "ViChar"
            or params[-2].name != "BufferSize"):
        row.fail("expected BufferSize and a ViChar[] buffer last")
    return params[-2], params[-1]


def body_c(row):
    vi, rest = session_first(row)
    size, buffer = buffer_pair(row, rest)
    iface = interface_of(row, row.called[0])
    args = [vi, size.name, buffer.name, "&" + row.called[0]] + [p.name for p in rest[:-2]]
    return "capi::CallForText<%s>(%s)" % (iface, ", ".join(args))


def body_d(row):
    vi, rest = session_first(row)
    if len(rest) != 2 or rest[1].suffix != "[256]":
        row.fail("family D takes a code or text, then a 256-byte buffer")
    iface = interface_of(row, row.called[0])
    if len(row.called) == 1:
        if not rest[0].is_pointer:
            row.fail("family D with one method takes a code pointer first")
        args = [vi, c_string(row.null_text), rest[0].name, rest[1].name, "&" + row.called[0]]
        return "capi::CallForCodeAndMessage<%s>(%s)" % (iface, ", ".join(args))
    if len(row.called) != 2 or rest[0].suffix != "[256]" or interface_of(row, row.called[1]) != iface:
        row.fail("family D with two methods of one interface fills two 256-byte buffers")
    args = [vi, rest[0].name, rest[1].name, "&" + row.called[0], "&" + row.called[1]]
    return "capi::CallForTwoTexts<%s>(%s)" % (iface, ", ".join(args))


def selector_first(row, params):
    if not params or params[0].base != "ViConstString":
        row.fail("a channel function takes its selector after the session")
    return params[0], params[1:]


def body_e(row):
    vi, rest = session_first(row)
    selector, rest = selector_first(row, rest)
    args = []
    i = 0
    while i < len(rest):
        p = rest[i]
        if p.is_array:
            row.fail("an array argument needs its count before it")
        if i + 1 < len(rest) and rest[i + 1].is_array:
            if not rest[i + 1].const or rest[i + 1].base != "ViReal64":
                row.fail("an array argument is a const ViReal64[]")
            args.append("capi::DoubleArrayIn{%s, %s}" % (p.name, rest[i + 1].name))
            i += 2
            continue
        args.append(p.name)
        i += 1
    iface = interface_of(row, row.called[0])
    return "capi::CallOnChannels<%s>(%s)" % (
        iface, ", ".join([vi, selector.name, "&" + row.called[0]] + args))


def body_f(row):
    vi, rest = session_first(row)
    selector, rest = selector_first(row, rest)
    if (len(rest) != 3 or rest[0].name != "BufferSize" or rest[1].suffix != "[]"
            or not rest[2].is_pointer):
        row.fail("family F takes BufferSize, an array and the actual-size pointer")
    iface = interface_of(row, row.called[0])
    args = [vi, c_string(row.null_text), selector.name, rest[0].name, rest[1].name, rest[2].name,
            "&" + row.called[0]]
    return "capi::CallOnFirstChannelForArray<%s>(%s)" % (iface, ", ".join(args))


BODIES = {"call": body_call, "A": body_a, "B": body_b, "C": body_c, "D": body_d, "E": body_e,
          "F": body_f}


def write_cpp(rows, path, table_name):
    out = ["// Generated by tools/codegen/capi_exports.py from %s; edit the table, not this file."
           % table_name,
           "// COM declarations first: the public header leaves the enumerations to them.",
           '#include "qorb_rtd_simulator.h"',
           "",
           '#include "capi/QORBRTDSimulator.h"',
           '#include "capi/attribute_map.h"',
           '#include "capi/export_families.h"',
           '#include "capi/session_bridge.h"',
           "",
           'extern "C" {']
    for row in rows:
        signature = ", ".join(p.declaration() for p in row.params)
        out += ["",
                "ViStatus _VI_FUNC %s%s(%s) {" % (PREFIX, row.name, signature),
                "  return capi::Guarded([&]() -> ViStatus {",
                "    return %s;" % BODIES[row.family](row),
                "  });",
                "}"]
    out += ["", '}  // extern "C"', ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


def read_com_part(path):
    entries = []
    with open(path, encoding="utf-8") as part:
        for number, line in enumerate(part, 1):
            text = line.split(";", 1)[0].strip()
            # The header lines of a whole module-definition file are written here anyway.
            if not text or text == "EXPORTS" or text.startswith("LIBRARY"):
                continue
            match = re.search(r"@(\d+)", text)
            if not match or not 1 <= int(match.group(1)) < FIRST_ORDINAL:
                raise TableError("%s:%d: COM entry points take ordinals 1-%d"
                                 % (path, number, FIRST_ORDINAL - 1))
            entries.append(text)
    return entries


def write_def(rows, com_entries, library, path):
    out = ["; Generated by tools/codegen/capi_exports.py; edit the COM part file or the export",
           "; table, not this file.",
           "LIBRARY %s" % library,
           "EXPORTS"]
    out += ["  " + e for e in com_entries]
    out += ["  %s%s @%d" % (PREFIX, row.name, FIRST_ORDINAL + i) for i, row in enumerate(rows)]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--table", required=True)
    parser.add_argument("--com-part", required=True)
    parser.add_argument("--library", required=True)
    parser.add_argument("--cpp", required=True)
    parser.add_argument("--def", dest="def_path", required=True)
    args = parser.parse_args()
    try:
        rows = read_table(args.table)
        com_entries = read_com_part(args.com_part)
        write_cpp(rows, args.cpp, "capi/export_table.txt")
        write_def(rows, com_entries, args.library, args.def_path)
    except (TableError, OSError) as failure:
        print("capi_exports: %s" % failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
