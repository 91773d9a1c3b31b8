#!/usr/bin/env python3
"""Generates the driver's help file, QORBRTDSimulator.chm.

    make_help.py --source ROOT --description DRIVER.json --imported IVI.json
                 --compiler CHM_COMPILE --work DIR --out FILE.chm

The topics come from what already describes the driver: the built type library (as
typelib_describe writes it: every type and member with its help string and help
context), the public C header (functions and attribute IDs), the C library's export
and attribute tables (which COM member each calls), the message table with the error
reporter's HRESULTs and help contexts, the C library's status table, and the table of
what to do about each code (help/error_advice.txt). The project (topics, contents,
index, context map) is written to DIR and compiled by CHM_COMPILE.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys

import help_sources as src
from help_model import (Model, Topic, attribute_file, context_file, function_file,
                        type_file)
from help_pages import Pages, e, page, link

HELP_FILE = "QORBRTDSimulator.chm"


def repair_listing_head(path: str):
    """Points the directory header of the compiled file at its first listing chunk.

    The compiler library records chunk 1 as the first listing (PMGL) chunk even when
    chunk 0 is one, so that readers that walk the listing from there (file lists,
    archive tools) miss every topic of chunk 0; topic lookups go through the index and
    do not. The directory is stored uncompressed: the field is set in place."""
    with open(path, "r+b") as f:
        data = f.read()
        if data[:4] != b"ITSF":
            raise src.SourceError(f"{path} is not a compiled help file")
        directory = struct.unpack_from("<Q", data, 0x48)[0]
        if data[directory:directory + 4] != b"ITSP":
            raise src.SourceError(f"{path}: no directory header")
        header_size, chunk_size = struct.unpack_from("<I", data, directory + 8)[0], \
            struct.unpack_from("<I", data, directory + 0x10)[0]
        chunks = struct.unpack_from("<I", data, directory + 0x2C)[0]
        first = directory + header_size
        for index in range(chunks):
            chunk = first + index * chunk_size
            if data[chunk:chunk + 4] == b"PMGL" and struct.unpack_from("<i", data, chunk + 0x0C)[0] == -1:
                f.seek(directory + 0x20)
                f.write(struct.pack("<i", index))
                return
        raise src.SourceError(f"{path}: no first listing chunk")


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__)
    for name in ("--source", "--description", "--compiler", "--work", "--out"):
        p.add_argument(name, required=True)
    p.add_argument("--imported", action="append", default=[])
    return p.parse_args(argv)


class HelpBuilder:
    def __init__(self, args):
        root = args.source
        self.driver = src.read_description(args.description)
        self.model = Model(self.driver, [src.read_description(p) for p in args.imported])
        self.header = src.read_header(os.path.join(root, "capi/QORBRTDSimulator.h"),
                                      os.path.join(root, "platform/ivi_c_headers/ivi.h"))
        self.exports = src.read_export_table(os.path.join(root, "capi/export_table.txt"))
        self.attribute_rows = src.read_attribute_map(os.path.join(root, "capi/attribute_map.cpp"))
        self.messages = src.read_messages(os.path.join(root, "resources/messages.mc"),
                                          os.path.join(root, "framework/message_ids.h"),
                                          os.path.join(root, "framework/driver_error_reporter.cpp"))
        self.statuses = src.read_statuses(os.path.join(root, "capi/portable/ivi_c_status_map.cpp"))
        self.advice = src.read_advice(os.path.join(root, "help/error_advice.txt"))
        facts = src.read_com_methods(os.path.join(root, "com/com_methods.txt"),
                                     os.path.join(root, "tools/codegen"))
        self._check_advice()
        self.model.link_exports(self.exports, self.header.functions)
        self.model.link_attributes(self.attribute_rows, self.header.attributes)
        self.pages = Pages(self.model, self.header, self.exports, self.attribute_rows,
                           self.messages, self.statuses, facts)
        self.code_names = self._code_names()
        self.topics = {}
        self.contents = []   # (level, title, file)

    def _check_advice(self):
        codes = {m.hresult for m in self.messages if m.hresult}
        codes |= {s.status for s in self.statuses if s.hresult is None}
        missing = sorted(codes - set(self.advice))
        unknown = sorted(set(self.advice) - codes)
        if missing or unknown:
            raise src.SourceError(
                "help/error_advice.txt: " +
                (f"no line for {', '.join(f'0x{c:08X}' for c in missing)}" if missing else "") +
                (f" lines for unknown codes {', '.join(f'0x{c:08X}' for c in unknown)}" if unknown else ""))

    def _code_names(self):
        names = {}
        for t in self.model.own_types():
            if t["kind"] == "enum" and "ErrorCodes" in t["name"]:
                for v in t["values"]:
                    names[v["value"] & 0xFFFFFFFF] = v["name"]
        return names

    def add(self, topic: Topic, level: int, body: str):
        if topic.file in self.topics:
            raise src.SourceError(f"two topics named {topic.file}")
        topic.body = body
        self.topics[topic.file] = topic
        self.contents.append((level, topic.title, topic.file))

    # --- Topics ----------------------------------------------------------------------------

    def build(self):
        lib = self.driver["library"]
        self.add(Topic("index.htm", "QORBRTDSimulator help", [lib["context"]],
                       ["QORBRTDSimulator", lib["name"]]), 0, "")
        self.add_com()
        self.add_c()
        self.add_errors()
        self.topics["index.htm"].body = self.overview()

    def add_com(self):
        self.contents.append((0, "COM reference", None))
        own = self.model.own_types()
        for kind, heading in (("coclass", "Classes"), ("interface", "Interfaces"), ("enum", "Enumerations")):
            self.contents.append((1, heading, None))
            for t in (t for t in own if t["kind"] == kind):
                self.add(Topic(type_file(t["name"]), t["name"], [t["context"]] if t["context"] else [],
                               [t["name"]]), 2, self.pages.type_page(t, self.driver["library"]))
                if kind == "interface":
                    for m in self.model.members_of(t["name"]):
                        self.add_member(m, 3)
        self.contents.append((1, "IVI inherent interfaces", None))
        for lib in self.model.libraries[1:]:
            for t in (t for t in lib["types"] if t["kind"] == "interface"):
                self.add(Topic(type_file(t["name"]), t["name"], [], [t["name"]]), 2,
                         self.pages.type_page(t, lib["library"]))
                for m in self.model.members_of(t["name"]):
                    self.add_member(m, 3)

    def add_member(self, m, level):
        keywords = [f"{m.interface}.{m.name}", f"{m.name} ({m.interface})"]
        # An imported member's help contexts lead into its own library's help file.
        contexts = m.contexts if m.library == self.driver["library"]["name"] else []
        self.add(Topic(m.file, f"{m.interface}.{m.name}", contexts, keywords), level,
                 self.pages.member_page(m))

    def add_c(self):
        self.contents.append((0, "C reference", None))
        group = None
        for f in self.header.functions:
            if f.group != group:
                group = f.group
                self.contents.append((1, group, None))
            members = [m for m in self.model.members.values() if f.name in m.c_functions]
            self.add(Topic(function_file(f.name), f.name, [], [f.name, f.short]), 2,
                     self.pages.function_page(f, members))
        for inherent, heading in ((True, "Inherent attributes"), (False, "Driver attributes")):
            self.contents.append((1, heading, None))
            for a in (a for a in self.header.attributes if a.inherent == inherent):
                member = self.model.attribute_member(self.attribute_rows[a.name])
                self.add(Topic(attribute_file(a.name), a.name, [], [a.name, str(a.value)]), 2,
                         self.pages.attribute_page(a, member))

    def add_errors(self):
        self.contents.append((0, "Errors", None))
        keywords = ["error codes", "warning codes", "HRESULT", "ViStatus"]
        keywords += [f"0x{m.hresult:08X}" for m in self.messages if m.hresult]
        keywords += list(self.code_names.values())
        self.add(Topic("errors.htm", "Error and warning codes", [], keywords), 1,
                 self.pages.errors_page(self.statuses, self.advice, self.code_names))
        for context in sorted({m.context for m in self.messages if m.context}):
            self.add(Topic(context_file(context), "Driver-specific errors", [context],
                           ["driver-specific errors"]), 1,
                     self.pages.context_page(context, self.advice, self.code_names))

    def overview(self) -> str:
        lib = self.driver["library"]
        sections = "".join(
            f"<li>{link(f, t)}</li>" if f else f"<li>{e(t)}</li>"
            for level, t, f in self.contents if level == 1 and t)
        return page("QORBRTDSimulator help",
                    f"<p>{e(lib['help'])}.</p><p>The driver offers the RTD simulator card as an "
                    "IVI-COM component (the type library " + e(lib["name"]) + ") and as an IVI-C "
                    "library (QORBRTDSimulator.h). Each topic of a COM member, C function or C "
                    "attribute shows both forms side by side.</p><ul>"
                    + "".join(f"<li>{link(type_file(t['name']), t['name'])}</li>"
                              for t in self.model.own_types() if t["kind"] == "coclass")
                    + "</ul><p>Contents:</p><ul>" + sections + "</ul>")

    # --- Project files ------------------------------------------------------------------------

    def sitemap(self, items) -> str:
        return ('<!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML//EN">\n<html><body>\n'
                + self.sitemap_list(items) + "</body></html>\n")

    def sitemap_list(self, items) -> str:
        out = ["<ul>\n"]
        for title, file, children in items:
            local = f'<param name="Local" value="{e(file)}">' if file else ""
            out.append(f'<li><object type="text/sitemap"><param name="Name" value="{e(title)}">'
                       f"{local}</object>\n")
            if children:
                out.append(self.sitemap_list(children))
        out.append("</ul>\n")
        return "".join(out)

    def contents_tree(self):
        root = []
        stack = [(-1, root)]
        for level, title, file in self.contents:
            while stack[-1][0] >= level:
                stack.pop()
            node = (title, file, [])
            stack[-1][1].append(node)
            stack.append((level, node[2]))
        return root

    def index_items(self):
        entries = sorted((k, t.file) for t in self.topics.values() for k in t.keywords)
        return [(k, f, []) for k, f in entries]

    def write(self, work: str, compiler: str, out: str):
        if os.path.isdir(work):
            shutil.rmtree(work)
        os.makedirs(work)
        for t in self.topics.values():
            with open(os.path.join(work, t.file), "w", encoding="utf-8") as f:
                f.write(t.body)
        with open(os.path.join(work, "contents.hhc"), "w", encoding="utf-8") as f:
            f.write(self.sitemap(self.contents_tree()))
        with open(os.path.join(work, "index.hhk"), "w", encoding="utf-8") as f:
            f.write(self.sitemap(self.index_items()))
        # The context map in the two files a help project includes in its [ALIAS] and
        # [MAP] sections; chm_compile takes them beside the project.
        aliases, maps = [], []
        for t in self.topics.values():
            for c in t.contexts:
                aliases.append(f"IDH_{c}={t.file}\n")
                maps.append(f"#define IDH_{c} {c}\n")
        for name, lines in (("QORBRTDSimulator.ali", aliases), ("QORBRTDSimulator_map.h", maps)):
            with open(os.path.join(work, name), "w", encoding="ascii") as f:
                f.writelines(lines)
        with open(os.path.join(work, "QORBRTDSimulator.hhp"), "w", encoding="utf-8") as f:
            f.write("[OPTIONS]\nCompatibility=1.1 or later\n"
                    f"Compiled file={HELP_FILE}\nContents file=contents.hhc\nIndex file=index.hhk\n"
                    "Default topic=index.htm\nDisplay compile progress=No\nFull-text search=Yes\n"
                    "Language=0x409 English (United States)\nTitle=QORBRTDSimulator help\n\n"
                    "[FILES]\n" + "".join(f"{t}\n" for t in self.topics))
        run = subprocess.run([compiler, "QORBRTDSimulator.hhp", "QORBRTDSimulator.ali",
                              "QORBRTDSimulator_map.h"], cwd=work, capture_output=True, text=True)
        built = os.path.join(work, HELP_FILE)
        if run.returncode != 0 or not os.path.isfile(built):
            raise src.SourceError(f"the help compiler failed ({run.returncode}):\n{run.stdout}{run.stderr}")
        repair_listing_head(built)
        shutil.copyfile(built, out)

    def check_contexts(self):
        """Every help context of the library, and each context of the error information,
        opens exactly one topic."""
        mapped = {}
        for t in self.topics.values():
            for c in t.contexts:
                if c in mapped:
                    raise src.SourceError(f"help context {c} opens {mapped[c]} and {t.file}")
                mapped[c] = t.file
        wanted = {self.driver["library"]["context"]}
        for t in self.model.own_types():
            wanted.add(t["context"])
            for item in t.get("functions", []) + t.get("values", []):
                wanted.add(item["context"])
        wanted |= {m.context for m in self.messages}
        wanted.discard(0)
        missing = sorted(wanted - set(mapped))
        if missing:
            raise src.SourceError(f"help contexts without a topic: {missing}")


def main(argv):
    args = parse_args(argv)
    try:
        builder = HelpBuilder(args)
        builder.build()
        builder.check_contexts()
        builder.write(args.work, args.compiler, args.out)
    except (src.SourceError, OSError, ValueError) as error:
        print(f"make_help: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
