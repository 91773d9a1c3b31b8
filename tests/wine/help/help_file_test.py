#!/usr/bin/python3
"""help_file_test.py CHM DESCRIPTION EXPORTS HEADER REPORTER: the built help file, read
with python3-chm as a help viewer reads it, against what it documents:

  DESCRIPTION  the built type library as typelib_describe read it from the driver DLL
  EXPORTS      the DLL's export names, one a line (objdump of the built DLL)
  HEADER       the public C header (attribute IDs)
  REPORTER     the error reporter's source (the help contexts its error information names)

Each check prints ok or FAIL with the problems it found, then one summary line."""
import html.parser
import json
import os
import posixpath
import re
import sys

import chm.chm as chm_file
import chm.chmlib as chmlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from check_list import run_checks  # noqa: E402 (tests/wine/check_list.py)

# The help context the error information of the driver-specific errors names.
ERROR_INFORMATION_CONTEXT = 3

chm_path, description_path, exports_path, header_path, reporter_path = sys.argv[1:6]


class Help:
    """The files of a CHM, its context map and the titles and links of its pages."""

    def __init__(self, path):
        self.file = chm_file.CHMFile()
        if not self.file.LoadCHM(path.encode() if isinstance(path, str) else path):
            raise SystemExit("FAIL cannot open %s" % path)
        self.paths = []
        chmlib.chm_enumerate(self.file.file, chmlib.CHM_ENUMERATE_ALL, self._add, None)
        self.pages = {p: self.text(p) for p in self.paths if p.lower().endswith((".htm", ".html"))}

    def _add(self, _handle, unit, _context):
        self.paths.append(unit.path.decode("utf-8", "replace"))
        return chmlib.CHM_ENUMERATOR_CONTINUE

    def data(self, path):
        found, unit = self.file.ResolveObject(path.encode())
        if found != chmlib.CHM_RESOLVE_SUCCESS:
            return None
        _, data = self.file.RetrieveObject(unit)
        return data

    def text(self, path):
        data = self.data(path)
        return data.decode("utf-8", "replace") if data is not None else None

    def exists(self, path):
        return path in self.paths

    def context_map(self):
        """Help context -> the topic's path inside the file, as the viewer looks it up
        (#IVB: pairs of context and offset of the topic's name in #STRINGS)."""
        ivb, strings = self.data("/#IVB"), self.data("/#STRINGS")
        if ivb is None or strings is None:
            return {}
        words = [int.from_bytes(ivb[i:i + 4], "little") for i in range(4, len(ivb) - 3, 4)]
        result = {}
        for context, offset in zip(words[0::2], words[1::2]):
            name = strings[offset:strings.index(b"\0", offset)].decode("utf-8", "replace")
            result[context] = name if name.startswith("/") else "/" + name
        return result

    def title(self, path):
        m = re.search(r"<title>(.*?)</title>", self.pages.get(path) or "", re.S | re.I)
        return html.unescape(m.group(1)).strip() if m else None

    def titles(self):
        return {self.title(p): p for p in self.pages}

    def system_file(self, attribute):
        value = getattr(self.file, attribute, None)
        return value.decode() if isinstance(value, bytes) else value


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.targets, self.anchors = [], set()

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "a" and attrs.get("href"):
            self.targets.append(attrs["href"])
        if tag == "a" and attrs.get("name"):
            self.anchors.add(attrs["name"])
        if tag == "param" and (attrs.get("name") or "").lower() == "local":
            self.targets.append(attrs.get("value") or "")


def parse(text):
    parser = Links()
    parser.feed(text or "")
    return parser


help_file = Help(chm_path)
with open(description_path, encoding="ascii") as f:
    library = json.load(f)
contexts = help_file.context_map()


def topic_of(context):
    return contexts.get(context)


def check_context_map_names_topics_inside():
    problems = ["help context %d names %s, which the file does not hold" % (c, p)
                for c, p in contexts.items() if not help_file.exists(p)]
    return problems or ([] if contexts else ["no context map"])


def check_every_library_context_opens_its_topic():
    """The library's, each type's and each member's help context opens the topic titled
    with that type or member (the library's: the start page)."""
    wanted = [(library["library"]["context"], None, "the library")]
    for t in library["types"]:
        wanted.append((t["context"], t["name"], "type " + t["name"]))
        for f in t.get("functions", []):
            wanted.append((f["context"], "%s.%s" % (t["name"], f["name"]), "%s.%s" % (t["name"], f["name"])))
        for v in t.get("values", []):
            wanted.append((v["context"], t["name"], "value " + v["name"]))
    problems = []
    for context, title, what in wanted:
        if context == 0:
            problems.append("%s has no help context" % what)
            continue
        path = topic_of(context)
        if path is None:
            problems.append("help context %d (%s) opens nothing" % (context, what))
        elif title is not None and help_file.title(path) != title:
            problems.append("help context %d (%s) opens %s, titled %r" % (context, what, path, help_file.title(path)))
    if len(wanted) < 100:
        problems.append("only %d help contexts read from the library" % len(wanted))
    return problems


def check_error_information_contexts_open_their_topic():
    rows = re.findall(r"\{kMsg\w+, (0x[0-9A-Fa-f]+), (\d+)\}", open(reporter_path).read())
    by_context = {}
    for hresult, context in rows:
        if int(context):
            by_context.setdefault(int(context), []).append(hresult.upper().replace("0X", "0x"))
    problems = []
    if ERROR_INFORMATION_CONTEXT not in by_context:
        problems.append("the reporter names no help context %d" % ERROR_INFORMATION_CONTEXT)
    for context, hresults in by_context.items():
        path = topic_of(context)
        if path is None:
            problems.append("help context %d opens nothing" % context)
            continue
        page = help_file.pages.get(path) or ""
        problems += ["the topic of help context %d does not name %s" % (context, h)
                     for h in hresults if h not in page]
    return problems


def check_a_topic_for_each_export():
    exports = [line.strip() for line in open(exports_path) if line.strip()]
    functions = [e for e in exports if not e.startswith("Dll")]
    titles = help_file.titles()
    problems = ["no topic for %s" % f for f in functions if f not in titles]
    if len(functions) != 57:
        problems.append("the DLL exports %d C functions, not 57" % len(functions))
    return problems


def check_a_topic_for_each_attribute():
    header = open(header_path).read()
    names = re.findall(r"#define (QORBRTDSIMULATOR_ATTR_\w+)", header)
    inherent = re.search(r"Inherent attributes, from <ivi\.h>:(.*?)\*/", header, re.S)
    names += re.findall(r"IVI_ATTR_\w+", inherent.group(1) if inherent else "")
    titles = help_file.titles()
    problems = ["no topic for attribute %s" % n for n in names if n not in titles]
    return problems or ([] if names else ["no attribute read from the header"])


def check_no_link_leads_nowhere():
    problems = []
    sources = dict(help_file.pages)
    for name in ("topics", "index"):
        path = help_file.system_file(name)
        if not path or not help_file.exists(path):
            problems.append("no %s file" % ("table of contents" if name == "topics" else "index"))
        else:
            sources[path] = help_file.text(path)
    anchors = {p: parse(t).anchors for p, t in help_file.pages.items()}
    for source, text in sources.items():
        for target in parse(text).targets:
            if re.match(r"[a-z][a-z-]*:", target, re.I):
                problems.append("%s links outside the file: %s" % (source, target))
                continue
            file, _, anchor = target.partition("#")
            path = posixpath.normpath(posixpath.join(posixpath.dirname(source), file)) if file else source
            if not help_file.exists(path):
                problems.append("%s links to %s, which the file does not hold" % (source, target))
            elif anchor and anchor not in anchors.get(path, set()):
                problems.append("%s links to %s, which has no anchor %s" % (source, file, anchor))
    if len(sources) < 100:
        problems.append("only %d pages" % len(sources))
    return problems


CHECKS = [check_context_map_names_topics_inside, check_every_library_context_opens_its_topic,
          check_error_information_contexts_open_their_topic, check_a_topic_for_each_export,
          check_a_topic_for_each_attribute, check_no_link_leads_nowhere]


if __name__ == "__main__":
    sys.exit(run_checks(CHECKS))
