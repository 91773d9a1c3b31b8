"""A reader of just as much IDL as the driver's type libraries use: interfaces with
their base, methods with propget/propput, and parameters with their direction
attributes, type and name; coclasses with the interfaces they list.

Comments, string literals and preprocessor lines are dropped first, so help strings
can hold any character without confusing the reader.
"""

import re
from dataclasses import dataclass, field
from typing import Dict, List


class IdlError(Exception):
    pass


@dataclass
class IdlParameter:
    name: str
    type: str        # as C++ sees it: "SAFEARRAY(double)*" becomes "SAFEARRAY**"
    direction: str   # in | out | inout | retval


@dataclass
class IdlMethod:
    name: str        # with "get_"/"put_" for properties
    parameters: List[IdlParameter]


@dataclass
class IdlInterface:
    name: str
    base: str
    methods: List[IdlMethod] = field(default_factory=list)


@dataclass
class Idl:
    interfaces: Dict[str, IdlInterface] = field(default_factory=dict)
    coclasses: Dict[str, List[str]] = field(default_factory=dict)

    def merge(self, other: "Idl"):
        self.interfaces.update(other.interfaces)
        self.coclasses.update(other.coclasses)


def _strip(text: str) -> str:
    """Removes comments, the contents of string literals and preprocessor lines."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            if end < 0:
                raise IdlError("unterminated comment")
            i = end + 2
        elif c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            if j >= n:
                raise IdlError("unterminated string")
            out.append('""')
            i = j + 1
        else:
            out.append(c)
            i += 1
    lines = "".join(out).splitlines()
    return "\n".join(line for line in lines if not line.lstrip().startswith("#"))


_INTERFACE = re.compile(r"\binterface\s+(\w+)\s*:\s*(\w+)\s*\{(.*?)\}\s*;", re.S)
_COCLASS = re.compile(r"\bcoclass\s+(\w+)\s*\{(.*?)\}\s*;", re.S)
_METHOD = re.compile(r"^\s*(?:\[(?P<attrs>[^\]]*)\])?\s*HRESULT\s+(?P<name>\w+)\s*"
                     r"\((?P<params>.*)\)\s*$", re.S)
_PARAMETER = re.compile(r"^\s*(?:\[(?P<attrs>[^\]]*)\])?\s*(?P<type>.+?)\s*(?P<name>\w+)\s*$",
                        re.S)


def _split_top(text: str, sep: str) -> List[str]:
    parts, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if c in "([":
            depth += 1
        elif c in ")]":
            depth -= 1
        elif c == sep and depth == 0:
            parts.append(text[start:i])
            start = i + 1
    parts.append(text[start:])
    return [p for p in parts if p.strip()]


def _attributes(text) -> List[str]:
    return [a.strip().split("(")[0].strip() for a in _split_top(text or "", ",")]


def _cpp_type(idl_type: str) -> str:
    t = re.sub(r"\s+", "", idl_type)
    t = re.sub(r"^SAFEARRAY\(\w+\)", "SAFEARRAY*", t)
    return t


def _direction(attrs: List[str], where: str) -> str:
    if "retval" in attrs:
        return "retval"
    if "in" in attrs and "out" in attrs:
        return "inout"
    if "out" in attrs:
        return "out"
    if "in" in attrs:
        return "in"
    raise IdlError(f"{where}: parameter without direction")


def _method(statement: str, interface: str) -> IdlMethod:
    m = _METHOD.match(statement)
    if not m:
        raise IdlError(f"{interface}: cannot read member '{statement.strip()[:60]}'")
    attrs = _attributes(m.group("attrs"))
    name = m.group("name")
    if "propget" in attrs:
        name = "get_" + name
    elif "propput" in attrs:
        name = "put_" + name
    params = []
    for p in _split_top(m.group("params"), ","):
        pm = _PARAMETER.match(p)
        if not pm:
            raise IdlError(f"{interface}::{name}: cannot read parameter '{p.strip()}'")
        where = f"{interface}::{name}"
        params.append(IdlParameter(pm.group("name"), _cpp_type(pm.group("type")),
                                   _direction(_attributes(pm.group("attrs")), where)))
    return IdlMethod(name, params)


def parse_idl(text: str) -> Idl:
    body = _strip(text)
    idl = Idl()
    for name, base, members in _INTERFACE.findall(body):
        interface = IdlInterface(name, base)
        for statement in members.split(";"):
            if statement.strip():
                interface.methods.append(_method(statement, name))
        idl.interfaces[name] = interface
    for name, members in _COCLASS.findall(body):
        idl.coclasses[name] = re.findall(r"\binterface\s+(\w+)\s*;", members)
    return idl


def read_idl(*paths: str) -> Idl:
    idl = Idl()
    for path in paths:
        with open(path, encoding="utf-8") as f:
            idl.merge(parse_idl(f.read()))
    return idl
