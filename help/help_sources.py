"""Readers of what already describes the driver, for the help file.

Each reader takes one source of the tree (or the type library's description that
typelib_describe writes) and returns plain data; none of them holds a list of its own.
A source that no longer reads as expected raises SourceError, so the build fails
rather than leaving a topic out.
"""
import json
import re
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Tuple


class SourceError(Exception):
    pass


def _read(path: str) -> str:
    with open(path, encoding="utf-8") as f:
        return f.read()


def _expect(found, what: str, path: str):
    if not found:
        raise SourceError(f"{path}: {what} not found")
    return found


# --- The type library ------------------------------------------------------------

def read_description(path: str) -> dict:
    """The JSON description of a type library (typelib_describe)."""
    with open(path, encoding="ascii") as f:
        description = json.load(f)
    _expect(description.get("types"), "types", path)
    return description


# --- The public C header -------------------------------------------------------------

@dataclass
class CParameter:
    type: str          # as declared, e.g. "ViInt32", "ViChar[]", "const ViReal64[]"
    name: str
    declaration: str   # as the header writes it, e.g. "ViChar Name[]"

    @property
    def is_output(self) -> bool:
        if self.type.startswith("const "):
            return False
        return self.type.endswith("*") or self.type.endswith("]")


@dataclass
class CFunction:
    name: str          # the full export name, QORBRTDSimulator_...
    group: str         # the header's heading above it
    parameters: List[CParameter]

    @property
    def short(self) -> str:
        return self.name.split("_", 1)[1]


@dataclass
class CAttribute:
    name: str          # the ID's macro
    value: int
    type: str          # ViBoolean, ViInt32, ViReal64, ViString
    notes: List[str]   # "read only", "channel", "channel ramp", ...
    inherent: bool

    @property
    def read_only(self) -> bool:
        return "read only" in self.notes


@dataclass
class CHeader:
    functions: List[CFunction]
    attributes: List[CAttribute]


def _c_parameter(text: str, path: str) -> CParameter:
    text = " ".join(text.split())
    m = _expect(re.fullmatch(r"(.*?)(\w+)(\[\w*\])?", text), f"parameter '{text}'", path)
    type_text = m.group(1).strip() + (m.group(3) or "")
    return CParameter(type=type_text, name=m.group(2), declaration=text)


def _header_functions(text: str, path: str) -> List[CFunction]:
    functions = []
    group = ""
    pattern = re.compile(r"/\*\s*(.*?)\*/|ViStatus _VI_FUNC (QORBRTDSimulator_\w+)\((.*?)\);", re.S)
    for m in pattern.finditer(text):
        if m.group(1) is not None:
            # A comment between functions names their group up to its first "." or ":".
            group = re.split(r"[.:]", " ".join(m.group(1).replace(" * ", " ").split()))[0]
            continue
        params = [_c_parameter(p, path) for p in m.group(3).split(",")]
        functions.append(CFunction(name=m.group(2), group=group, parameters=params))
    return _expect(functions, "functions", path)


def _evaluate(expression: str, macros: Dict[str, str], depth: int = 0) -> int:
    if depth > 10:
        raise SourceError(f"macro loop in '{expression}'")
    value = 0
    for term in expression.replace("(", " ").replace(")", " ").split("+"):
        term = term.strip()
        if re.fullmatch(r"\d+L?", term):
            value += int(term.rstrip("L"))
        elif term in macros:
            value += _evaluate(macros[term], macros, depth + 1)
        else:
            raise SourceError(f"cannot evaluate '{term}'")
    return value


def read_macros(path: str) -> Dict[str, str]:
    """Every '#define NAME VALUE' of a header."""
    return dict(re.findall(r"^#define[ \t]+(\w+)[ \t]+(.+?)[ \t]*(?:/\*.*)?$", _read(path), re.M))


def _inherent_attributes(text: str, ivi_macros: Dict[str, str], path: str) -> List[CAttribute]:
    block = _expect(re.search(r"Inherent attributes, from <ivi\.h>:(.*?)\n \* The ", text, re.S),
                    "the inherent attribute list", path).group(1)
    block = block.replace("*", " ")
    attributes = []
    for m in re.finditer(r"(Vi\w+)((?:, [a-z ]+)*):([^:]*?)(?=Vi\w+(?:, [a-z ]+)*:|$)", block, re.S):
        notes = [n.strip() for n in m.group(2).split(",") if n.strip()]
        for name in re.findall(r"IVI_ATTR_\w+", m.group(3)):
            value = _evaluate(_expect(ivi_macros.get(name), name, "ivi.h"), ivi_macros)
            attributes.append(CAttribute(name, value, m.group(1), notes, inherent=True))
    return _expect(attributes, "inherent attributes", path)


def _driver_attributes(text: str, path: str) -> List[CAttribute]:
    attributes = []
    for m in re.finditer(r"#define (QORBRTDSIMULATOR_ATTR_\w+) (\d+)L\s*/\*\s*(.*?)\s*\*/", text):
        fields = [f.strip() for f in m.group(3).split(",")]
        attributes.append(CAttribute(m.group(1), int(m.group(2)), fields[0], fields[1:],
                                     inherent=False))
    return _expect(attributes, "driver attributes", path)


def read_header(path: str, ivi_header: str) -> CHeader:
    text = _read(path)
    attributes = _inherent_attributes(text, read_macros(ivi_header), path)
    attributes += _driver_attributes(text, path)
    return CHeader(functions=_header_functions(text, path), attributes=attributes)


# --- What each export and each attribute calls ---------------------------------------------

@dataclass
class ExportRow:
    function: str      # the name after QORBRTDSimulator_
    family: str        # A-F or "call"
    called: List[str]  # "Interface::method" (with get_/put_), or the bridge operation


def read_export_table(path: str) -> Dict[str, ExportRow]:
    rows = {}
    for line in _read(path).splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        fields = [f.strip() for f in line.split("|")]
        called = [c.strip() for c in fields[3].split(",")]
        rows[fields[0]] = ExportRow(fields[0], fields[2], called)
    return _expect(rows, "export rows", path)


@dataclass
class AttributeRow:
    name: str
    getter: Optional[Tuple[str, str]]   # (interface, property) or None
    setter: Optional[Tuple[str, str]]


def read_attribute_map(path: str) -> Dict[str, AttributeRow]:
    """The C attributes' COM properties, from the accessor table of the C library."""
    text = _read(path)
    aliases = dict(re.findall(r"^using (\w+) = (\w+);", text, re.M))
    table = _expect(re.search(r"kAttributeRows\[\] = \{(.*?)\n\};", text, re.S),
                    "the attribute table", path).group(1)
    rows = {}
    for m in re.finditer(r"\{((?:IVI|QORBRTDSIMULATOR)_ATTR_\w+),(.*?)\},", table, re.S):
        def accessor(prefix):
            found = re.search(r"(\w+)::" + prefix + r"(\w+)>", m.group(2))
            return (aliases.get(found.group(1), found.group(1)), found.group(2)) if found else None
        rows[m.group(1)] = AttributeRow(m.group(1), accessor("get_"), accessor("put_"))
    return _expect(rows, "attribute rows", path)


# --- Messages, status codes and what to do ----------------------------------------------------

@dataclass
class Message:
    id: int
    name: str          # the constant naming the id
    text: str          # the message table's text, "%1" to "%3" are inserts
    hresult: int
    context: int       # the error information's help context, 0 for none


def _message_texts(path: str) -> Dict[int, str]:
    texts = {}
    for m in re.finditer(r"^MessageId=(0x[0-9A-Fa-f]+)\nLanguage=\w+\n(.*?)\n\.$", _read(path), re.M | re.S):
        texts[int(m.group(1), 16)] = m.group(2).strip()
    return _expect(texts, "messages", path)


def read_messages(mc_path: str, ids_path: str, reporter_path: str) -> List[Message]:
    texts = _message_texts(mc_path)
    ids = {name: int(value, 16) for name, value in
           re.findall(r"constexpr MessageId (kMsg\w+) = (0x[0-9A-Fa-f]+);", _read(ids_path))}
    rows = re.findall(r"\{(kMsg\w+), (0x[0-9A-Fa-f]+), (\d+)\}", _read(reporter_path))
    _expect(rows, "the reporter's message table", reporter_path)
    messages = []
    for name, hresult, context in rows:
        message_id = _expect(ids.get(name), name, ids_path)
        text = _expect(texts.get(message_id), f"text of {name}", mc_path)
        messages.append(Message(message_id, name, text, int(hresult, 16), int(context)))
    return messages


@dataclass
class Status:
    hresult: Optional[int]   # None: a status of the C library's own
    status: int
    text: str


def read_statuses(path: str) -> List[Status]:
    statuses = []
    for maps, hresult, status, text in re.findall(
            r'\{(true|false), (0x[0-9A-Fa-f]+|0), (0x[0-9A-Fa-f]+), "((?:[^"\\]|\\.)*)"\}', _read(path)):
        statuses.append(Status(int(hresult, 16) if maps == "true" else None, int(status, 16), text))
    return _expect(statuses, "status rows", path)


def read_advice(path: str) -> Dict[int, str]:
    """What to do, per code: 'CODE | text' lines (an HRESULT, or a ViStatus of the C
    library's own)."""
    advice = {}
    for number, line in enumerate(_read(path).splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        code, sep, text = line.partition("|")
        if not sep or not text.strip():
            raise SourceError(f"{path}:{number}: expected 'CODE | what to do'")
        key = int(code.strip(), 16)
        if key in advice:
            raise SourceError(f"{path}:{number}: {code.strip()} twice")
        advice[key] = text.strip()
    return advice


@dataclass
class ComMethodFacts:
    checks_initialized: bool
    null_checked: List[str] = field(default_factory=list)


def read_com_methods(path: str, codegen_dir: str) -> Dict[Tuple[str, str], ComMethodFacts]:
    """Per (declaring interface, method): whether it refuses an uninitialized session and
    which pointers it checks, from the table the entry bodies are generated from."""
    import sys
    sys.path.insert(0, codegen_dir)
    from com_method_table import read_table
    facts = {}
    for cls in read_table(path):
        for method in cls.methods:
            facts[(method.declared_by, method.name)] = ComMethodFacts(
                method.checks_initialized, [p.name for p in method.parameters if p.null])
    return _expect(facts, "COM methods", path)
