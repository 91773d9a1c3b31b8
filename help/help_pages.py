"""HTML of the help file's topics: one function per kind of page.

Pages are plain HTML 4 with one shared style block, so that every help viewer shows
them alike; each links to others only by the file names help_model.py gives.
"""
import html
from typing import Dict, Iterable, List, Optional

from help_model import (Member, Model, attribute_file, context_file, function_file,
                        type_file)

STYLE = """body { font-family: Verdana, Arial, sans-serif; font-size: 10pt; }
h1 { font-size: 14pt; } h2 { font-size: 11pt; margin-top: 1.5em; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { border: 1px solid #999; padding: 3px 6px; vertical-align: top; text-align: left; }
th { background: #e8e8e8; }
pre { background: #f4f4f4; padding: 4px; margin: 0; white-space: pre-wrap; }
small.name { font-size: 8pt; }
td.side { width: 50%; }"""

# HRESULTs any call that reaches the card can return, beyond the member's own checks.
CARD_ERRORS = (0x80044214, 0x80044215, 0x80044001)
NOT_INITIALIZED = 0x8004701D
NULL_POINTER = 0x80047058
# Statuses of the C library's own, by what a function does.
INVALID_SESSION = 0xBFFA1190
NULL_POINTER_STATUS = 0xBFFA0058
SELECTOR_STATUSES = (0xBFFA0063, 0xBFFA0064, 0xBFFA0066)
UNKNOWN_ATTRIBUTE, WRONG_ACCESSOR, READ_ONLY, WRITE_ONLY = 0xBFFA000C, 0xBFFA0015, 0xBFFA000D, 0xBFFA000E
ATTRIBUTE_STATUSES = {"get": (UNKNOWN_ATTRIBUTE, WRONG_ACCESSOR, WRITE_ONLY),
                      "set": (UNKNOWN_ATTRIBUTE, WRONG_ACCESSOR, READ_ONLY)}


def e(text) -> str:
    return html.escape(str(text), quote=True)


def link(file: str, text: str, anchor: str = "") -> str:
    return f'<a href="{e(file)}{"#" + anchor if anchor else ""}">{e(text)}</a>'


def code_anchor(code: int) -> str:
    return f"c{code:08X}"


def hexcode(code: int) -> str:
    return f"0x{code:08X}"


def page(title: str, body: str) -> str:
    return (f'<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN">\n<html><head>'
            f'<meta http-equiv="Content-Type" content="text/html; charset=utf-8">'
            f"<title>{e(title)}</title><style type=\"text/css\">{STYLE}</style></head>\n"
            f"<body><h1>{e(title)}</h1>\n{body}\n"
            f'<p><small>{link("index.htm", "QORBRTDSimulator help")} &middot; '
            f'{link("errors.htm", "Error and warning codes")}</small></p></body></html>\n')


def table(headers: List[str], rows: Iterable[List[str]]) -> str:
    head = "".join(f"<th>{e(h)}</th>" for h in headers)
    body = "".join("<tr>" + "".join(f"<td>{c}</td>" for c in row) + "</tr>\n" for row in rows)
    return f"<table><tr>{head}</tr>\n{body}</table>"


def side_by_side(com: str, c: str) -> str:
    return ('<table width="100%"><tr><th>COM</th><th>C</th></tr>'
            f'<tr><td class="side">{com}</td><td class="side">{c}</td></tr></table>')


class Pages:
    def __init__(self, model: Model, header, exports, attribute_rows, messages, statuses,
                 facts):
        self.model = model
        self.header = header
        self.exports = exports
        self.attribute_rows = attribute_rows
        self.messages = messages
        self.status_of = {s.hresult: s.status for s in statuses if s.hresult is not None}
        self.status_text = {s.status: s.text for s in statuses}
        self.facts = facts

    # --- Shared pieces -------------------------------------------------------------

    def type_link(self, type_text: str) -> str:
        name = type_text.rstrip("*")
        entry = self.model.types.get(name)
        if entry and entry[0]["kind"] in ("enum", "interface", "coclass"):
            return link(type_file(name), name) + e(type_text[len(name):])
        return e(type_text)

    def member_link(self, member: Member) -> str:
        return link(member.file, f"{member.interface}.{member.name}")

    def codes(self, codes: Iterable[int]) -> str:
        unique = list(dict.fromkeys(codes))
        if not unique:
            return "<p>No check of its own before the call.</p>"
        return "<ul>" + "".join(
            f"<li>{link('errors.htm', hexcode(c), code_anchor(c))} {e(self.code_text(c))}</li>"
            for c in unique) + "</ul>"

    def code_text(self, code: int) -> str:
        """The message of an HRESULT, or the C library's text of a ViStatus."""
        for m in self.messages:
            if m.hresult == code:
                return m.text
        return self.status_text.get(code, "")

    def enum_values(self, type_text: str) -> str:
        enum = self.model.enum(type_text)
        if not enum:
            return ""
        return ", ".join(f"{e(v['name'])} ({v['value']})" for v in enum["values"])

    # --- COM members ----------------------------------------------------------------

    def idl(self, member: Member, f: dict) -> str:
        prefix = {"get": "get_", "put": "put_", "putref": "putref_"}.get(f["invoke"], "")
        params = []
        for p in f["params"]:
            flags = ", ".join(k for k in ("in", "out", "retval") if p[k])
            params.append(f"[{flags}] {p['type']}{(' ' + p['name']) if p['name'] else ''}")
        return f"{f['result']} {prefix}{member.name}({', '.join(params)});"

    def member_errors(self, member: Member) -> List[int]:
        codes = []
        for f in member.functions:
            prefix = {"get": "get_", "put": "put_"}.get(f["invoke"], "")
            facts = self.facts.get((member.interface, prefix + member.name))
            if facts is None:
                continue
            if facts.checks_initialized:
                codes.append(NOT_INITIALIZED)
            if facts.null_checked:
                codes.append(NULL_POINTER)
            if facts.checks_initialized:
                codes.extend(CARD_ERRORS)
        return codes

    def member_page(self, member: Member) -> str:
        com = "".join(f"<pre>{e(self.idl(member, f))}</pre>" for f in member.functions)
        c_forms = [link(function_file(n), n) for n in member.c_functions]
        c_forms += [link(attribute_file(n), n) + " (attribute)" + self.attribute_calls(n)
                    for n in member.c_attributes]
        c = "<br>".join(c_forms) or "No C form: reach it through the COM interface."
        params = []
        for f in member.functions:
            for p in f["params"]:
                direction = "out" if p["out"] else "in"
                name = p["name"] or "(value)"
                params.append([e(f["invoke"]), e(name), direction, self.type_link(p["type"]),
                               self.enum_values(p["type"])])
        kind = "Property" if member.is_property else "Method"
        body = (f"<p>{e(member.help)}</p>" if member.help else "") + \
               (f"<p>{kind} of {self.type_link(member.interface)}"
                f" ({e(member.library)}).</p>" + side_by_side(com, c))
        if params:
            body += "<h2>Parameters</h2>" + table(["Method", "Name", "Direction", "Type", "Values"], params)
        body += "<h2>Errors</h2>" + self.codes(self.member_errors(member)) + self.more_errors()
        return page(f"{member.interface}.{member.name}", body)

    def more_errors(self) -> str:
        return ("<p>Besides those of its own checks above, a call can return the errors of "
                "the card, of the connection and of the values passed; see "
                + link("errors.htm", "Error and warning codes") + ".</p>")

    # --- Types ----------------------------------------------------------------------

    def type_page(self, t: dict, library: dict) -> str:
        body = f"<p>{e(t['help'])}</p><p>{e(t['kind'].capitalize())} of {e(library['name'])}, {e(t['guid'])}.</p>"
        if t["kind"] == "enum":
            body += table(["Name", "Value"], [[e(v["name"]), str(v["value"])] for v in t["values"]])
            users = [m for m in self.model.members.values()
                     if any(p["type"].rstrip("*") == t["name"] for f in m.functions for p in f["params"])]
            if users:
                body += "<h2>Used by</h2><ul>" + "".join(
                    f"<li>{self.member_link(m)}</li>" for m in users) + "</ul>"
        elif t["kind"] == "interface":
            if t.get("base"):
                body += f"<p>Derives from {self.type_link(t['base'])}.</p>"
            rows = [[self.member_link(m), "property" if m.is_property else "method", e(m.help)]
                    for m in self.model.members_of(t["name"])]
            body += "<h2>Members</h2>" + table(["Member", "Kind", "Description"], rows)
        elif t["kind"] == "coclass":
            rows = [[self.type_link(i["name"]), e(i["library"]), "default" if i["default"] else ""]
                    for i in t["interfaces"]]
            body += "<h2>Interfaces</h2>" + table(["Interface", "Library", ""], rows)
        return page(t["name"], body)

    # --- C functions and attributes -----------------------------------------------------

    def prototype(self, function) -> str:
        params = ",\n    ".join(p.declaration for p in function.parameters)
        return f"ViStatus _VI_FUNC {function.name}(\n    {params});"

    def function_errors(self, function, member: Optional[Member]) -> List[int]:
        row = self.exports[function.short]
        codes = []
        if function.parameters and function.parameters[0].type == "ViSession":
            codes.append(INVALID_SESSION)
        if row.called[0] == "DispatchGetAttribute":
            codes.extend(ATTRIBUTE_STATUSES["get"])
        if row.called[0] == "DispatchSetAttribute":
            codes.extend(ATTRIBUTE_STATUSES["set"])
        if row.family in ("B", "D", "F"):
            codes.append(NULL_POINTER_STATUS)
        if row.family in ("E", "F") or "RepCapIdentifier" in [p.name for p in function.parameters]:
            codes.extend(SELECTOR_STATUSES)
        if member:
            codes.extend(self.status_of[h] for h in self.member_errors(member) if h in self.status_of)
        return codes

    def function_page(self, function, members: List[Member]) -> str:
        com = "<br>".join(self.member_link(m) + "".join(
            f"<pre>{e(self.idl(m, f))}</pre>" for f in m.functions) for m in members)
        if not com:
            com = "No COM form: a function of the C library alone."
        params = []
        for p in function.parameters:
            member_type = self._com_type(members, p.name)
            params.append([e(p.name), e(p.type), "out" if p.is_output else "in",
                           self.enum_values(member_type) if member_type else ""])
        described = next((m.help for m in members if m.help), "")
        body = ((f"<p>{e(described)}</p>" if described else "")
                + f"<p>{e(function.group)}.</p>"
                + side_by_side(com, f"<pre>{e(self.prototype(function))}</pre>")
                + "<h2>Parameters</h2>" + table(["Name", "C type", "Direction", "Values"], params)
                + "<h2>Errors</h2>" + self.codes(self.function_errors(function, members[0] if members else None))
                + self.more_errors()
                + "<p>QORBRTDSimulator_GetError gives the text of the last error of a session, "
                + link(function_file("QORBRTDSimulator_error_message"), "QORBRTDSimulator_error_message")
                + " the text of a status.</p>")
        return page(function.name, body)

    @staticmethod
    def _com_type(members: List[Member], name: str) -> str:
        for m in members:
            for f in m.functions:
                for p in f["params"]:
                    if p["name"].lower() == name.lower() or (not p["name"] and m.name.lower() == name.lower()):
                        return p["type"]
        return ""

    def attribute_page(self, attribute, member: Optional[Member]) -> str:
        access = "read only" if attribute.read_only else "read and write"
        accessors = [f"QORBRTDSimulator_GetAttribute{attribute.type}"]
        if not attribute.read_only:
            accessors.append(f"QORBRTDSimulator_SetAttribute{attribute.type}")
        c = (f"<pre>#define {e(attribute.name)} {attribute.value}</pre><p>"
             + "<br>".join(link(function_file(a), a) for a in accessors) + "</p>")
        com = self.member_link(member) if member else "No COM property: the C library answers it itself."
        notes = ", ".join(n for n in attribute.notes if n != "read only") or "driver-wide"
        values = ""
        if member:
            get = next((f for f in member.functions if f["invoke"] == "get"), None)
            if get and get["params"]:
                values = self.enum_values(get["params"][-1]["type"])
        body = (f"<p>{e(member.help) if member else ''}</p>"
                f"<p>{e(attribute.type)}, {e(access)}; {e(notes)}.</p>"
                + side_by_side(com, c)
                + (f"<h2>Values</h2><p>{values}</p>" if values else "")
                + "<h2>Errors</h2>" + self.codes(self.attribute_errors(attribute, member))
                + self.more_errors())
        return page(attribute.name, body)

    def attribute_calls(self, name: str) -> str:
        """How a C program reads and writes the attribute (a channel's through a selector)."""
        attribute = next(a for a in self.header.attributes if a.name == name)
        selector = '"CH1"' if any(n.startswith("channel") for n in attribute.notes) else "VI_NULL"
        if attribute.type == "ViString":
            calls = [f"QORBRTDSimulator_GetAttributeViString(vi, {selector}, {name}, sizeof value, value);"]
        else:
            calls = [f"QORBRTDSimulator_GetAttribute{attribute.type}(vi, {selector}, {name}, &value);"]
        if not attribute.read_only:
            calls.append(f"QORBRTDSimulator_SetAttribute{attribute.type}(vi, {selector}, {name}, value);")
        return "".join(f"<pre>{e(c)}</pre>" for c in calls)

    def attribute_errors(self, attribute, member: Optional[Member]) -> List[int]:
        codes = [INVALID_SESSION, UNKNOWN_ATTRIBUTE, WRONG_ACCESSOR]
        if attribute.read_only:
            codes.append(READ_ONLY)
        if any(note.startswith("channel") for note in attribute.notes):
            codes.extend(SELECTOR_STATUSES)
        if member:
            codes.extend(self.status_of[h] for h in self.member_errors(member) if h in self.status_of)
        return codes

    # --- Errors ------------------------------------------------------------------------

    def error_rows(self, statuses, advice: Dict[int, str], names: Dict[int, str]) -> List[List[str]]:
        rows = []
        c_text = {s.status: s.text for s in statuses}
        for m in self.messages:
            if m.hresult == 0:
                continue
            status = self.status_of.get(m.hresult)
            rows.append([f'<a name="{code_anchor(m.hresult)}"></a>{hexcode(m.hresult)}'
                         + (f'<br><small class="name">{e(names[m.hresult])}</small>' if m.hresult in names else ""),
                         (f'<a name="{code_anchor(status)}"></a>{hexcode(status)}' if status is not None else "-"),
                         "warning" if m.hresult < 0x80000000 else "error",
                         e(m.text) + (f"<br>C: {e(c_text[status])}" if status in c_text else ""),
                         e(advice[m.hresult])])
        for s in statuses:
            if s.hresult is None:
                rows.append(["-", f'<a name="{code_anchor(s.status)}"></a>{hexcode(s.status)}',
                             "error", "C: " + e(s.text), e(advice[s.status])])
        return rows

    def errors_page(self, statuses, advice, names) -> str:
        body = ("<p>Every error and warning the driver reports. A COM method returns the "
                "HRESULT and sets the error information (IErrorInfo) to the text; a C function "
                "returns the ViStatus, and QORBRTDSimulator_GetError gives the text. Warnings "
                "succeed: the call did its work. In the texts, %1 to %3 stand for the details "
                "the driver inserts. A C function that fails for a reason without a code of its "
                "own returns VI_ERROR (0x80000000).</p>"
                + table(["HRESULT", "ViStatus", "Kind", "Text", "What to do"],
                        self.error_rows(statuses, advice, names)))
        return page("Error and warning codes", body)

    def context_page(self, context: int, advice, names) -> str:
        rows = [[link("errors.htm", hexcode(m.hresult), code_anchor(m.hresult))
                 + (f"<br>{e(names[m.hresult])}" if m.hresult in names else ""),
                 e(m.text), e(advice[m.hresult])]
                for m in self.messages if m.context == context]
        body = ("<p>The errors of the driver itself: the card, the connection to it and the "
                "access library below the driver. The error information of each names this "
                "topic; its text gives the detail.</p>"
                + table(["HRESULT", "Text", "What to do"], rows))
        return page("Driver-specific errors", body)
