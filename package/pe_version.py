"""The version block of a Windows executable or DLL, read from the file itself: its file
version ("a.b.c.d", from the fixed part) and the languages of its translations, as Windows
Installer's File table takes them. read_version(path) gives (version, [language, ...]), or
None for a file that is no PE image or has no version block; a damaged one raises
ValueError. stamp_version(data, version) gives a copy of an image with another version, for
tests that need the same program in two versions (also from the command line:
`pe_version.py stamp SOURCE TARGET VERSION`)."""
import os
import struct
import sys

RT_VERSION = 16
FIXED_SIGNATURE = 0xFEEF04BD


def _u16(data, offset):
    return struct.unpack_from("<H", data, offset)[0]


def _u32(data, offset):
    return struct.unpack_from("<I", data, offset)[0]


class _Image:
    """The sections of a PE image, to turn the resource directory's addresses into offsets."""

    def __init__(self, data):
        if data[:2] != b"MZ" or len(data) < 0x40:
            raise LookupError("no PE image")
        pe = _u32(data, 0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise LookupError("no PE image")
        sections = _u16(data, pe + 6)
        optional_size = _u16(data, pe + 20)
        optional = pe + 24
        magic = _u16(data, optional)
        directories = optional + (112 if magic == 0x20B else 96)
        self.data = data
        self.resource_rva = _u32(data, directories + 2 * 8)
        table = optional + optional_size
        self.sections = [struct.unpack_from("<IIII", data, table + 40 * i + 8)
                         for i in range(sections)]  # virtual size, address, raw size, raw offset

    def offset(self, rva):
        for virtual_size, address, raw_size, raw_offset in self.sections:
            if address <= rva < address + max(virtual_size, raw_size):
                return raw_offset + rva - address
        raise ValueError("address 0x%x is in no section" % rva)

    def resource(self, kind):
        """The data of the first resource of KIND (first name, first language), or None."""
        span = self.resource_span(kind)
        return None if span is None else self.data[span[0]:span[1]]

    def resource_span(self, kind):
        """Where the first resource of KIND lies in the file: (start, end), or None."""
        if not self.resource_rva:
            return None
        base = self.offset(self.resource_rva)
        entry_offset = base
        for level in range(3):
            directory = entry_offset
            count = _u16(self.data, directory + 12) + _u16(self.data, directory + 14)
            entries = [struct.unpack_from("<II", self.data, directory + 16 + 8 * i) for i in range(count)]
            if level == 0:
                entries = [e for e in entries if e[0] == kind]
            if not entries:
                return None
            target = entries[0][1]
            if level < 2:
                if not target & 0x80000000:
                    raise ValueError("resource directory damaged")
                entry_offset = base + (target & 0x7FFFFFFF)
            else:
                rva, size = struct.unpack_from("<II", self.data, base + target)
                start = self.offset(rva)
                return start, start + size
        return None


def _nodes(block, start, end):
    """The (key, value bytes, children start, node end) of each node in START..END."""
    offset = start
    while offset + 6 <= end:
        length, value_length, kind = struct.unpack_from("<HHH", block, offset)
        if length == 0:
            break
        node_end = offset + length
        key_end = offset + 6
        while block[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = block[offset + 6:key_end].decode("utf-16-le")
        value = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if kind == 1 else value_length
        children = (value + value_size + 3) & ~3
        yield key, block[value:value + value_size], children, node_end
        offset = (node_end + 3) & ~3


def _parse(block):
    nodes = list(_nodes(block, 0, len(block)))
    if not nodes or nodes[0][0] != "VS_VERSION_INFO":
        raise ValueError("the version resource holds no VS_VERSION_INFO")
    _, fixed, children, end = nodes[0]
    if len(fixed) < 52 or _u32(fixed, 0) != FIXED_SIGNATURE:
        raise ValueError("the version block has no fixed file information")
    ms, ls = _u32(fixed, 8), _u32(fixed, 12)
    version = "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    languages = []
    for key, _, grandchildren, node_end in _nodes(block, children, end):
        if key != "VarFileInfo":
            continue
        for name, value, _, _ in _nodes(block, grandchildren, node_end):
            if name == "Translation":
                for i in range(0, len(value) - 3, 4):
                    language = str(_u16(value, i))
                    if language not in languages:
                        languages.append(language)
    return version, languages


def read_version(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        image = _Image(data)
    except LookupError:
        return None
    except struct.error as e:
        raise ValueError("%s: damaged: %s" % (path, e))
    try:
        block = image.resource(RT_VERSION)
    except struct.error as e:
        raise ValueError("%s: damaged: %s" % (path, e))
    if block is None:
        return None
    try:
        return _parse(block)
    except struct.error as e:
        raise ValueError("%s: damaged version block: %s" % (path, e))


def stamp_version(data, version):
    """DATA (an image with a version block) with VERSION ("a.b.c.d") as its file and product
    version. The fixed part carries it, which Windows Installer and the driver's own checks
    read; the FileVersion and ProductVersion texts change too where the new text is as long
    as the old (the block keeps its size)."""
    image = _Image(bytes(data))
    span = image.resource_span(RT_VERSION)
    if span is None:
        raise ValueError("no version block")
    start, end = span
    old_version, _ = _parse(image.data[start:end])
    fields = [int(f) for f in version.split(".")]
    ms, ls = (fields[0] << 16) | fields[1], (fields[2] << 16) | fields[3]
    result = bytearray(data)
    block = bytes(result[start:end])
    fixed = block.find(struct.pack("<I", FIXED_SIGNATURE))
    struct.pack_into("<IIII", result, start + fixed + 8, ms, ls, ms, ls)
    old_text, new_text = old_version.encode("utf-16-le"), version.encode("utf-16-le")
    if len(old_text) == len(new_text):
        result[start:end] = result[start:end].replace(old_text + b"\0\0", new_text + b"\0\0")
    return bytes(result)


def main(argv):
    if len(argv) != 4 or argv[0] != "stamp":
        sys.stderr.write("usage: pe_version.py stamp SOURCE TARGET VERSION\n")
        return 2
    _, source, target, version = argv
    try:
        with open(source, "rb") as f:
            data = stamp_version(f.read(), version)
        with open(target + ".partial", "wb") as f:
            f.write(data)
        os.replace(target + ".partial", target)
    except (OSError, ValueError, LookupError) as e:
        sys.stderr.write("pe_version: %s: %s\n" % (source, e))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
