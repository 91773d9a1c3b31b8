"""Reader of com/com_methods.txt, the table of the driver's COM methods.

The file's own header explains its layout. This module turns it into plain records
and refuses anything inconsistent, naming the line, so that a mistake in the table
stops the build with a message a person can act on.
"""

from dataclasses import dataclass, field
from typing import List, Optional

INIT_VALUES = ("check", "exempt")
IDL_DIRECTIONS = ("in", "inout", "retval")
TRACE_FORMS = ("In", "Out", "InOut", "Masked")
ARRAY_TYPE = "SAFEARRAY**"


class TableError(Exception):
    pass


@dataclass
class Parameter:
    name: str
    type: str
    idl: str
    traced: str
    trace: str
    null: Optional[str]   # the name a null pointer is reported under; None: not checked
    clear: bool
    line: int

    @property
    def is_pointer(self) -> bool:
        return self.type.endswith("*")

    @property
    def is_array(self) -> bool:
        return self.type == ARRAY_TYPE


@dataclass
class Method:
    cls: str
    interface: str        # the interface whose method table holds it
    declared_by: str      # the interface that declares it
    name: str
    checks_initialized: bool
    line: int
    parameters: List[Parameter] = field(default_factory=list)

    @property
    def adaptor(self) -> str:
        return f"{self.declared_by}_{self.name}"


@dataclass
class ComClass:
    name: str
    stem: str             # file-name stem of the generated headers
    interfaces: List[str] = field(default_factory=list)
    methods: List[Method] = field(default_factory=list)

    def methods_of(self, interface: str) -> List[Method]:
        return [m for m in self.methods if m.interface == interface]


def _fail(line: int, text: str):
    raise TableError(f"com_methods.txt:{line}: {text}")


def _parameter(fields: List[str], line: int) -> Parameter:
    name, type_, idl, traced, trace, null, clear = fields
    if idl not in IDL_DIRECTIONS:
        _fail(line, f"direction '{idl}' is not one of {', '.join(IDL_DIRECTIONS)}")
    if trace not in TRACE_FORMS:
        _fail(line, f"trace form '{trace}' is not one of {', '.join(TRACE_FORMS)}")
    if clear not in ("clear", "-"):
        _fail(line, f"clear column '{clear}' must be 'clear' or '-'")
    p = Parameter(name, type_, idl, traced, trace, None if null == "-" else null,
                  clear == "clear", line)
    _check_parameter(p)
    return p


def _check_parameter(p: Parameter):
    """The forms the entry body knows; anything else has no meaning there."""
    if p.null is not None and not p.is_pointer:
        _fail(p.line, f"'{p.name}' is not a pointer and cannot be checked for null")
    if p.clear and p.idl != "retval":
        _fail(p.line, f"only an [out, retval] value is cleared, not '{p.name}'")
    if p.idl == "retval" and (p.null is None or not p.clear or p.trace != "Out"):
        _fail(p.line, f"[out, retval] '{p.name}' must be null-checked, cleared and traced Out")
    if p.trace == "InOut" and not p.is_array:
        _fail(p.line, f"InOut is the trace form of an array; '{p.name}' is {p.type}")
    if p.trace == "Masked" and (p.idl != "in" or p.is_pointer):
        _fail(p.line, f"only an [in] value can be masked, not '{p.name}'")
    if p.trace == "In" and p.is_pointer and not p.is_array:
        _fail(p.line, f"[in] pointer '{p.name}' has no In trace form")
    if p.is_array and p.null is None:
        _fail(p.line, f"array pointer '{p.name}' is read by the body and must be null-checked")
    if p.trace == "Out" and not p.is_pointer:
        _fail(p.line, f"'{p.name}' is traced Out but is not a pointer")


def read_table(path: str) -> List[ComClass]:
    classes: List[ComClass] = []
    interface: Optional[str] = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for number, raw in enumerate(lines, start=1):
        text = raw.split("#", 1)[0].strip()
        if not text:
            continue
        fields = text.split()
        if fields[0] == "class":
            if len(fields) != 3:
                _fail(number, "expected 'class <Class> <file stem>'")
            classes.append(ComClass(fields[1], fields[2]))
            interface = None
        elif fields[0] == "interface":
            if len(fields) != 2 or not classes:
                _fail(number, "expected 'interface <Interface>' after a class line")
            interface = fields[1]
            if interface in classes[-1].interfaces:
                _fail(number, f"interface {interface} listed twice")
            classes[-1].interfaces.append(interface)
        elif len(fields) == 3:
            if interface is None:
                _fail(number, "method line before any interface line")
            name, declared_by, init = fields
            if init not in INIT_VALUES:
                _fail(number, f"initialized column '{init}' must be 'check' or 'exempt'")
            classes[-1].methods.append(
                Method(classes[-1].name, interface, declared_by, name, init == "check", number))
        elif len(fields) == 7:
            if not classes or not classes[-1].methods:
                _fail(number, "parameter line before any method line")
            classes[-1].methods[-1].parameters.append(_parameter(fields, number))
        else:
            _fail(number, f"a line of {len(fields)} fields is neither a method (3) "
                          "nor a parameter (7)")
    _check_unique(classes)
    return classes


def _check_unique(classes: List[ComClass]):
    for c in classes:
        seen = {}
        for m in c.methods:
            key = (m.interface, m.name)
            if key in seen:
                _fail(m.line, f"{m.interface}::{m.name} listed twice (first on line {seen[key]})")
            seen[key] = m.line
        adaptors = {}
        for m in c.methods:
            if m.adaptor in adaptors:
                _fail(m.line, f"adaptor {m.adaptor} would be declared twice")
            adaptors[m.adaptor] = m.line
