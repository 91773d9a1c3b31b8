#!/usr/bin/env python3
"""Who holds a COM class, read from the .reg export of its class key as the Configuration
Server stand-in judges it when it registers (tools/register.sh asks).

    store_class_holder.py KEY < EXPORT

KEY names the class key as it was exported (HKCR\\CLSID\\{...}, a short or a long root
name). Prints two fields, each ended by a NUL character:
    free     nobody: the key holds nothing but a description, an InprocServer32 key
             with an empty path and a threading model, and a TypeLib key naming the
             stand-in's own type library
    inproc   the in-process server whose path follows (another server's, unless the path
             names the stand-in itself: the caller tells, since only Wine can)
    local    another server: the local server whose path follows, beside no in-process path
    entries  another server's entries: an in-process path that is no string, or anything
             more than a key that names no server may hold
The second field is the path, empty for free and entries. Expandable strings are read as
they are stored, their references unexpanded. Exit status 2 when the text is no .reg
export of KEY.
"""

import re
import sys

ROOTS = {"HKCR": "HKEY_CLASSES_ROOT", "HKLM": "HKEY_LOCAL_MACHINE", "HKCU": "HKEY_CURRENT_USER",
         "HKU": "HKEY_USERS", "HKCC": "HKEY_CURRENT_CONFIG"}
HEADERS = ("Windows Registry Editor Version 5.00", "REGEDIT4")
ESCAPES = {"\\": "\\", '"': '"', "n": "\n", "r": "\r", "0": "\0"}
SERVER = "inprocserver32"
LOCAL = "localserver32"
TYPELIB = "typelib"
# The stand-in's type library, which its registration names in the class key's TypeLib key.
STANDIN_LIBID = "{88412078-3aac-4c9f-840c-b44e3aed4034}"
# What a key that names no server may hold, by subkey ("" the class key): its values.
EMPTY_SHELL = {"": {None}, SERVER: {None, "threadingmodel"}, TYPELIB: {None}}
NAMED_VALUE = re.compile(r'"((?:[^"\\]|\\.)*)"=(.*)')


class RegError(Exception):
    pass


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\":
            i += 1
            if i == len(text) or text[i] not in ESCAPES:
                raise RegError("a bad escape in %r" % text)
            c = ESCAPES[text[i]]
        out.append(c)
        i += 1
    return "".join(out)


def text_of(data):
    """A value's data as ("text", TEXT) for a string of either kind, else ("other", None).
    A string ends at its first NUL, as the stand-in reads it."""
    if data.startswith('"'):
        if len(data) < 2 or not data.endswith('"'):
            raise RegError("an unterminated string: %s" % data)
        return "text", unescape(data[1:-1]).split("\0")[0]
    kind, colon, hex_bytes = data.partition(":")
    if not colon:
        raise RegError("a value of no type: %s" % data)
    if not re.fullmatch(r"hex(\([0-9a-fA-F]+\))?", kind):
        return "other", None
    try:
        raw = bytes.fromhex(hex_bytes.replace(",", " "))
    except ValueError:
        raise RegError("bad hex data: %s" % data) from None
    if kind.lower() in ("hex(1)", "hex(2)"):
        return "text", raw.decode("utf-16-le", errors="replace").split("\0")[0]
    return "other", None


def logical_lines(lines):
    """The lines of the export with hex data that continues over lines ("\\" at the end)
    joined into one."""
    pending = None
    for line in lines:
        line = line.rstrip("\r\n")
        if pending is not None:
            line = pending + line.lstrip(" ")
        if line.endswith("\\") and re.search(r"=hex(\([0-9a-fA-F]+\))?:", line):
            pending = line[:-1]
            continue
        pending = None
        yield line
    if pending is not None:
        raise RegError("the export ends inside a value")


def canonical_key(name):
    root, _, rest = name.partition("\\")
    root = ROOTS.get(root.upper(), root.upper())
    return (root + ("\\" + rest if rest else "")).lower()


def read_export(key, text):
    """{subkey (relative, lower case; "" the key itself): {value name (lower case; None the
    default value): (kind, text) as text_of reads its data}} of an export of `key`."""
    lines = iter(logical_lines(text.splitlines()))
    if next(lines, "").lstrip("\ufeff") not in HEADERS:
        raise RegError("no .reg header")
    root = canonical_key(key)
    keys, current = {}, None
    for line in lines:
        if not line.strip() or line.startswith(";"):
            continue
        if line.startswith("["):
            if not line.endswith("]"):
                raise RegError("a bad key line: %s" % line)
            name = canonical_key(line[1:-1])
            if name == root:
                current = ""
            elif name.startswith(root + "\\"):
                current = name[len(root) + 1:]
            else:
                raise RegError("a key outside %s: %s" % (key, line))
            keys.setdefault(current, {})
            continue
        if current is None:
            raise RegError("a value before any key: %s" % line)
        if line.startswith("@="):
            keys[current][None] = text_of(line[2:])
            continue
        named = NAMED_VALUE.fullmatch(line)
        if not named:
            raise RegError("a bad value line: %s" % line)
        keys[current][unescape(named.group(1)).lower()] = text_of(named.group(2))
    if "" not in keys:
        raise RegError("no key %s in the export" % key)
    return keys


def holds_only_empty_shell(keys):
    if not all(sub in EMPTY_SHELL and set(values) <= EMPTY_SHELL[sub] for sub, values in keys.items()):
        return False
    # A TypeLib key is the stand-in's only while it names the stand-in's library.
    if TYPELIB in keys:
        kind, libid = keys[TYPELIB].get(None, ("missing", None))
        return kind == "text" and libid.strip().lower() == STANDIN_LIBID
    return True


def nonblank(text):
    return text is not None and text.strip(" \t") != ""


def holder(keys):
    """(verdict, path) for the keys of an export, as the module's docstring says."""
    kind, path = keys.get(SERVER, {}).get(None, ("missing", None))
    if kind == "other":
        return "entries", ""
    if nonblank(path):
        return "inproc", path
    if holds_only_empty_shell(keys):
        return "free", ""
    local_kind, local_path = keys.get(LOCAL, {}).get(None, ("missing", None))
    if local_kind == "text" and nonblank(local_path):
        return "local", local_path
    return "entries", ""


def main(argv):
    if len(argv) != 2:
        print("usage: store_class_holder.py KEY < EXPORT", file=sys.stderr)
        return 2
    try:
        verdict, path = holder(read_export(argv[1], sys.stdin.buffer.read().decode("utf-8")))
    except (RegError, UnicodeDecodeError) as error:
        print("store_class_holder: %s" % error, file=sys.stderr)
        return 2
    sys.stdout.buffer.write((verdict + "\0" + path + "\0").encode("utf-8", errors="replace"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
