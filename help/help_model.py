"""The help file's topics, joined from the readers of help_sources.py.

A Topic is one HTML page: its file name, title, the help contexts that open it, the
index keywords that lead to it, and its body (built by help_pages.py). The model links
each COM member to the C functions and attributes that call it, and each C function
and attribute back to its COM member, so that every page shows both forms.
"""
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Tuple

from help_sources import SourceError

# The C library's own operations that stand for a COM member.
BRIDGE_MEMBERS = {
    "capi::Init": ("IIviDriver", "Initialize"),
    "InitSession": ("IIviDriver", "Initialize"),
    "CloseSession": ("IIviDriver", "Close"),
}


@dataclass
class Topic:
    file: str
    title: str
    contexts: List[int] = field(default_factory=list)
    keywords: List[str] = field(default_factory=list)
    body: str = ""


@dataclass
class Member:
    """A method, or a property with its get and put methods, of one interface."""
    interface: str
    library: str
    name: str
    functions: List[dict]                                 # the library's method records
    c_functions: List[str] = field(default_factory=list)  # export names
    c_attributes: List[str] = field(default_factory=list)

    @property
    def is_property(self) -> bool:
        return any(f["invoke"] != "method" for f in self.functions)

    @property
    def help(self) -> str:
        return next((f["help"] for f in self.functions if f["help"]), "")

    @property
    def contexts(self) -> List[int]:
        return sorted({f["context"] for f in self.functions if f["context"]})

    @property
    def file(self) -> str:
        return f"member_{self.interface}_{self.name}.htm"


def type_file(name: str) -> str:
    return f"type_{name}.htm"


def function_file(name: str) -> str:
    return f"func_{name}.htm"


def attribute_file(name: str) -> str:
    return f"attr_{name}.htm"


def context_file(context: int) -> str:
    return f"errors_context_{context}.htm"


class Model:
    def __init__(self, driver: dict, imported: List[dict]):
        self.library = driver["library"]
        self.libraries = [driver] + imported
        self.types: Dict[str, Tuple[dict, dict]] = {}   # name -> (type, its library)
        for lib in self.libraries:
            for t in lib["types"]:
                self.types.setdefault(t["name"], (t, lib["library"]))
        self.members: Dict[Tuple[str, str], Member] = {}
        for lib in self.libraries:
            for t in lib["types"]:
                if t["kind"] == "interface":
                    self._add_members(t, lib["library"]["name"])

    def _add_members(self, interface: dict, library: str):
        for f in interface["functions"]:
            key = (interface["name"], f["name"])
            if key not in self.members:
                self.members[key] = Member(interface["name"], library, f["name"], [])
            self.members[key].functions.append(f)

    # --- Lookups -------------------------------------------------------------------

    def own_types(self) -> List[dict]:
        return self.libraries[0]["types"]

    def is_own(self, type_name: str) -> bool:
        return any(t["name"] == type_name for t in self.own_types())

    def member(self, interface: str, name: str) -> Optional[Member]:
        """The member of an interface or of its nearest base that declares it."""
        while interface:
            found = self.members.get((interface, name))
            if found:
                return found
            entry = self.types.get(interface)
            interface = entry[0].get("base") if entry else None
        return None

    def members_of(self, interface: str) -> List[Member]:
        return [m for (i, _), m in self.members.items() if i == interface]

    def enum(self, type_text: str) -> Optional[dict]:
        entry = self.types.get(type_text.rstrip("*"))
        return entry[0] if entry and entry[0]["kind"] == "enum" else None

    def documented_member(self, interface: str, name: str) -> Member:
        found = self.member(interface, name)
        if not found:
            raise SourceError(f"{interface}::{name} is called but no library declares it")
        return found

    # --- Links between the two forms -----------------------------------------------------

    def link_exports(self, exports, functions):
        for function in functions:
            row = exports.get(function.short)
            if not row:
                raise SourceError(f"{function.name} has no row in the export table")
            for called in row.called:
                member = self._called_member(called)
                if member and function.name not in member.c_functions:
                    member.c_functions.append(function.name)

    def _called_member(self, called: str) -> Optional[Member]:
        if called in BRIDGE_MEMBERS:
            return self.documented_member(*BRIDGE_MEMBERS[called])
        if "::" not in called or called.startswith("capi::"):
            return None
        interface, method = called.split("::")
        for prefix in ("get_", "put_"):
            if method.startswith(prefix):
                method = method[len(prefix):]
        return self.documented_member(interface, method)

    def link_attributes(self, rows, attributes):
        for attribute in attributes:
            row = rows.get(attribute.name)
            if not row:
                raise SourceError(f"{attribute.name} has no row in the attribute table")
            for accessor in (row.getter, row.setter):
                if accessor:
                    member = self.documented_member(*accessor)
                    if attribute.name not in member.c_attributes:
                        member.c_attributes.append(attribute.name)

    def attribute_member(self, row) -> Optional[Member]:
        accessor = row.getter or row.setter
        return self.documented_member(*accessor) if accessor else None
