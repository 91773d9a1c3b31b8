#!/usr/bin/env python3
"""import_library.py DLL DEF: the module-definition file of DLL's export table, for
llvm-dlltool to make the import library that Microsoft-compatible linkers read.

Read from the built DLL itself, so the library offers exactly what the DLL exports, by
the same names and ordinals. The COM entry points (Dll*) are PRIVATE: they are for the
system's loader, and a program that linked them would call the driver's registration.
An export outside the executable sections is DATA."""
import struct
import sys

PRIVATE = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
           "DllUnregisterServer", "DllInstall"}
EXECUTABLE = 0x20000000


class PeError(Exception):
    pass


def sections_of(data, header):
    machine, count, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, header + 4)
    if machine != 0x8664:
        raise PeError("not an x86-64 image (machine 0x%04x)" % machine)
    optional = header + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        raise PeError("not a PE32+ image")
    table = optional + optional_size
    sections = []
    for i in range(count):
        _, vsize, vaddr, rsize, rptr = struct.unpack_from("<8sIIII", data, table + 40 * i)
        flags = struct.unpack_from("<I", data, table + 40 * i + 36)[0]
        sections.append((vaddr, max(vsize, rsize), rptr, flags))
    export_rva, export_size = struct.unpack_from("<II", data, optional + 112)
    return sections, export_rva, export_size


def section_of(sections, rva):
    for vaddr, size, rptr, flags in sections:
        if vaddr <= rva < vaddr + size:
            return rptr - vaddr, flags
    raise PeError("address 0x%x is in no section" % rva)


def exports(data):
    if data[:2] != b"MZ":
        raise PeError("no MZ header")
    header = struct.unpack_from("<I", data, 0x3C)[0]
    if data[header:header + 4] != b"PE\0\0":
        raise PeError("no PE header")
    sections, export_rva, export_size = sections_of(data, header)
    if export_rva == 0:
        raise PeError("the image exports nothing")
    shift, _ = section_of(sections, export_rva)

    def at(rva):
        return section_of(sections, rva)[0] + rva

    (_, _, _, _, name_rva, base, functions, names, functions_rva, names_rva,
     ordinals_rva) = struct.unpack_from("<IIHHIIIIIII", data, export_rva + shift)
    end = data.index(b"\0", at(name_rva))
    library = data[at(name_rva):end].decode("ascii")
    result = []
    for i in range(names):
        name_at = at(struct.unpack_from("<I", data, at(names_rva) + 4 * i)[0])
        name = data[name_at:data.index(b"\0", name_at)].decode("ascii")
        index = struct.unpack_from("<H", data, at(ordinals_rva) + 2 * i)[0]
        if index >= functions:
            raise PeError("export %s has no address" % name)
        address = struct.unpack_from("<I", data, at(functions_rva) + 4 * index)[0]
        if export_rva <= address < export_rva + export_size:
            raise PeError("export %s is forwarded, which the import library cannot offer" % name)
        _, flags = section_of(sections, address)
        result.append((name, base + index, not flags & EXECUTABLE))
    return library, sorted(result, key=lambda e: e[1])


def main():
    if len(sys.argv) != 3:
        sys.stderr.write("usage: import_library.py DLL DEF\n")
        return 2
    try:
        with open(sys.argv[1], "rb") as f:
            library, entries = exports(f.read())
    except (OSError, PeError, struct.error, ValueError, UnicodeDecodeError) as e:
        sys.stderr.write("import_library: %s: %s\n" % (sys.argv[1], e))
        return 1
    lines = ["LIBRARY %s" % library, "EXPORTS"]
    for name, ordinal, data_export in entries:
        line = "  %s @%d" % (name, ordinal)
        if name in PRIVATE:
            line += " PRIVATE"
        elif data_export:
            line += " DATA"
        lines.append(line)
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
