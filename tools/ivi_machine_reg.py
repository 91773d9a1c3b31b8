#!/usr/bin/env python3
"""Registry text for tools/ivi-machine.sh: reads what `reg export` wrote and writes what
`reg import` reads, so that the layout of a machine changes the registry in one Wine start.

  ivi_machine_reg.py value NAME          stdin: one key's export (UTF-8, tools/wine-reg.sh);
                                         prints NAME's type (sz, expand_sz) and data on two
                                         lines; status 3 where the key has no such value
  ivi_machine_reg.py path-add OLD ENTRY  prints OLD with ENTRY appended as its last element
  ivi_machine_reg.py path-remove OLD ENTRY
                                         prints OLD without its last element equal to ENTRY
                                         (letters in any case, as Windows compares paths);
                                         status 3 where it holds none
  ivi_machine_reg.py regfile OUT         stdin: operations, one a line, fields split by tabs:
                                           set KEY NAME sz|expand_sz DATA
                                           delete-key KEY
                                         writes OUT as a UTF-16 .reg file for `reg import`
Status 2 on a usage error or input that is not what the command reads.
"""
import os
import sys

# Nothing is written into the source tree, not even compiled modules.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from store_class_holder import NAMED_VALUE, RegError, logical_lines, text_of, unescape  # noqa: E402

HIVES = {"HKLM": "HKEY_LOCAL_MACHINE", "HKCU": "HKEY_CURRENT_USER", "HKCR": "HKEY_CLASSES_ROOT"}


def fail(text):
    print("ivi_machine_reg: " + text, file=sys.stderr)
    sys.exit(2)


def value(name):
    """NAME's (type, text) among the values of the export's first key."""
    try:
        lines = list(logical_lines(sys.stdin.read().splitlines()))
    except RegError as error:
        fail(str(error))
    header = [n for n, line in enumerate(lines) if line.startswith("[")]
    if not header:
        fail("no key in the export")
    # The key's own values: up to its first subkey.
    end = header[1] if len(header) > 1 else len(lines)
    for line in lines[header[0] + 1:end]:
        named = NAMED_VALUE.fullmatch(line)
        if not named or unescape(named.group(1)).lower() != name.lower():
            continue
        data = named.group(2)
        kind = "sz" if data.startswith('"') else "expand_sz" if data.lower().startswith("hex(2):") else None
        if kind is None:
            fail("value %s is neither a string nor an expandable string" % name)
        try:
            return kind, text_of(data)[1]
        except RegError as error:
            fail(str(error))
    sys.exit(3)


def path_elements(path):
    return path.split(";") if path else []


def path_add(old, entry):
    elements = path_elements(old)
    while elements and elements[-1] == "":
        elements.pop()  # a trailing separator would leave an empty element before ours
    return ";".join(elements + [entry])


def path_remove(old, entry):
    elements = path_elements(old)
    for i in range(len(elements) - 1, -1, -1):
        if elements[i].lower() == entry.lower():
            del elements[i]
            return ";".join(elements)
    sys.exit(3)


def reg_key(key):
    hive, _, rest = key.partition("\\")
    hive = HIVES.get(hive.upper(), hive)
    if hive not in HIVES.values() or not rest or "]" in key or "\n" in key:
        fail("not a key this tool writes: %r" % key)
    return hive + "\\" + rest


def reg_string(text):
    if "\0" in text or "\n" in text or "\r" in text:
        fail("a value with a NUL or line break")
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def reg_expand(text):
    raw = (text + "\0").encode("utf-16-le")
    return "hex(2):" + ",".join("%02x" % b for b in raw)


def regfile(out):
    lines = ["Windows Registry Editor Version 5.00", ""]
    for n, line in enumerate(sys.stdin.read().splitlines(), 1):
        if not line:
            continue
        fields = line.split("\t")
        if fields[0] == "set" and len(fields) == 5:
            _, key, name, kind, data = fields
            encode = {"sz": reg_string, "expand_sz": reg_expand}.get(kind)
            if encode is None:
                fail("line %d: type %r" % (n, kind))
            lines += ["[%s]" % reg_key(key), "%s=%s" % (reg_string(name), encode(data)), ""]
        elif fields[0] == "delete-key" and len(fields) == 2:
            lines += ["[-%s]" % reg_key(fields[1]), ""]
        else:
            fail("line %d: not an operation: %r" % (n, line))
    with open(out, "w", encoding="utf-16", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


def main(argv):
    if len(argv) == 2 and argv[0] == "value":
        kind, data = value(argv[1])
        sys.stdout.write(kind + "\n" + data + "\n")
    elif len(argv) == 3 and argv[0] == "path-add":
        sys.stdout.write(path_add(argv[1], argv[2]) + "\n")
    elif len(argv) == 3 and argv[0] == "path-remove":
        sys.stdout.write(path_remove(argv[1], argv[2]) + "\n")
    elif len(argv) == 2 and argv[0] == "regfile":
        regfile(argv[1])
    else:
        fail("usage: value NAME | path-add OLD ENTRY | path-remove OLD ENTRY | regfile OUT")


if __name__ == "__main__":
    main(sys.argv[1:])
