#!/usr/bin/env python3
"""Writes one fenced code block of a Markdown page to a file.

    readme_block.py PAGE HEADING LANGUAGE OUTPUT

The block is the one fenced block opened by ```LANGUAGE in the section under the heading
whose text is HEADING (any level; the section runs to the next heading of the same or a
higher level). A missing heading, or no block or more than one block of that language in
its section, is an error that fails the build. OUTPUT is rewritten only when its text
changes, so that edits elsewhere on the page rebuild nothing.
"""

import re
import sys

HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^(`{3,})\s*([^`\s]*)")


def section_blocks(lines, heading, language):
    """The blocks of the language under the heading, or None when there is no such heading."""
    level = None
    blocks = []
    fence = None  # the opening fence of the block being read
    block = None
    for line in lines:
        if fence is not None:
            if line.strip() == fence:
                if block is not None:
                    blocks.append("".join(block))
                fence, block = None, None
            elif block is not None:
                block.append(line)
            continue
        opening = FENCE.match(line)
        if opening:
            fence = opening.group(1)
            if level is not None and opening.group(2) == language:
                block = []
            continue
        title = HEADING.match(line)
        if title:
            depth = len(title.group(1))
            if level is not None and depth <= level:
                break
            if level is None and title.group(2) == heading:
                level = depth
    return None if level is None else blocks


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    page, heading, language, output = argv[1:]
    with open(page, encoding="utf-8") as f:
        lines = f.readlines()
    blocks = section_blocks(lines, heading, language)
    if blocks is None:
        print(f"{page}: no heading '{heading}'", file=sys.stderr)
        return 1
    if len(blocks) != 1:
        print(f"{page}: the section '{heading}' has {len(blocks)} blocks of ```{language}, "
              "not one", file=sys.stderr)
        return 1
    try:
        with open(output, encoding="utf-8") as f:
            if f.read() == blocks[0]:
                return 0
    except FileNotFoundError:
        pass
    with open(output, "w", encoding="utf-8") as f:
        f.write(blocks[0])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
