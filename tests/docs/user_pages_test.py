#!/usr/bin/env python3
"""The user's pages agree with the driver and with each other: README.md's compliance
statement and the package's Readme.txt give the driver's identity as the code gives it, list
the same items, both histories (CHANGES.md and Readme.txt) have an entry for the version the
build makes, and a package the README names by its version is the one the build makes.

    user_pages_test.py ROOT
"""

import os
import re
import sys
import unittest

ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")


def read(relative):
    with open(os.path.join(ROOT, relative), encoding="utf-8") as f:
        return f.read()


def one(pattern, text, where, flags=0):
    """The first group of the one match of PATTERN in TEXT."""
    found = re.findall(pattern, text, re.MULTILINE | flags)
    if len(found) != 1:
        raise AssertionError(f"{where}: {len(found)} matches of {pattern!r}, not one")
    return found[0]


def flat(text):
    """TEXT with every run of blanks and line breaks made one blank."""
    return " ".join(text.split())


def driver_identity():
    """The identity as the driver answers it, read from the sources that make the answers."""
    version = one(r'^#define QORB_VERSION_TEXT "([^"]+)"', read("resources/version.rc"), "version.rc")
    driver = read("com/qorb_rtd_simulator_driver.cpp")
    identity = read("instrument/imp_rtd_simulator_inherent_capability_identity.cpp")

    def answer(function):
        return one(function + r'\(\) \{\s*return "([^"]+)";', identity, "identity " + function)

    return {
        "revision": version,
        "prefix": one(r'info\.prefix = "([^"]+)";', driver, "driver info"),
        "vendor": one(r'info\.vendor = "([^"]+)";', driver, "driver info"),
        "description": answer("DescriptionValue"),
        "models": answer("SupportedInstrumentModelsValue"),
        "revision in the driver": one(r'info\.revision = "([^"]+)";', driver, "driver info"),
    }


def readme_compliance():
    """README.md's compliance table: {item: text}."""
    section = one(r"^## IVI compliance\n(.*?)^## ", read("README.md") + "\n## ", "README.md", re.DOTALL)
    rows = re.findall(r"^\| ([^|]+?) \| (.+) \|$", section, re.MULTILINE)
    return {item: text for item, text in rows if item not in ("item", "---")}


def package_compliance():
    """Readme.txt's compliance block: {item: text}, an item's continuation lines joined."""
    section = one(r"^IVI compliance\n-+\n(.*?)\n\n\n", read("package/Readme.txt"), "Readme.txt", re.DOTALL)
    items = {}
    last = None
    for line in section.splitlines():
        if not line.strip():
            continue
        if line.startswith(" "):
            items[last] += " " + line.strip()
            continue
        item, text = re.match(r"(\S.*?)  +(.*)", line).groups()
        items[item] = text
        last = item
    return items


class UserPages(unittest.TestCase):
    def test_the_revision_is_the_one_the_build_makes(self):
        identity = driver_identity()
        self.assertEqual(identity["revision in the driver"], identity["revision"])

    def test_both_statements_give_the_drivers_identity(self):
        identity = driver_identity()
        for name, statement in (("README.md", readme_compliance()), ("Readme.txt", package_compliance())):
            with self.subTest(page=name):
                self.assertIn(identity["prefix"], statement["Driver prefix (identifier)"])
                self.assertIn(identity["vendor"], statement["Driver vendor"])
                self.assertIn(identity["description"], flat(statement["Driver description"]))
                self.assertIn(identity["models"], statement["Supported instrument models"])
                self.assertTrue(flat(statement["Driver revision"]).startswith(identity["revision"]),
                                statement["Driver revision"])

    def test_both_statements_list_the_same_items(self):
        self.assertEqual(sorted(readme_compliance()), sorted(package_compliance()))

    def test_both_histories_have_the_version_the_build_makes(self):
        version = driver_identity()["revision"]
        self.assertRegex(read("CHANGES.md"), r"(?m)^## " + re.escape(version) + r"\b")
        self.assertRegex(read("package/Readme.txt"), r"(?m)^" + re.escape(version) + r"\b")

    def test_the_package_the_readme_names_is_the_one_the_build_makes(self):
        version = driver_identity()["revision"]
        named = re.findall(r"QORBRTDSimulator-([0-9][0-9.]*[0-9])-x64\.msi", read("README.md"))
        self.assertTrue(named)
        self.assertEqual(set(named), {version})

    def test_the_readme_links_the_history(self):
        self.assertIn("](CHANGES.md)", read("README.md"))


if __name__ == "__main__":
    unittest.main()
