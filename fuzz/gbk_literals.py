#!/usr/bin/env python3
"""Copies a UTF-8 C++ source with every non-ASCII character written as octal
escapes of its GB18030 bytes.

The core's plain narrow literals are code page 936 byte strings. GCC makes
them so with -fexec-charset=GB18030; clang only knows UTF-8, so the clang
builds (the fuzz targets) compile these copies instead. Octal escapes take at
most three digits, so a digit after one is never swallowed; in comments they
are inert. u8 literals (u8"…"_gbk among them) are UTF-8 in any build and are
copied as they are.

usage: gbk_literals.py SOURCE DESTINATION
"""
import os
import re
import sys

U8_LITERAL = re.compile(r'\bu8R"([^(\s]*)\(.*?\)\1"|\bu8"(?:[^"\\\n]|\\.)*"', re.S)


def escape_piece(text: str) -> str:
    out = []
    for ch in text:
        if ord(ch) < 0x80:
            out.append(ch)
        else:
            out.append("".join("\\%03o" % b for b in ch.encode("gb18030")))
    return "".join(out)


def escape(text: str) -> str:
    out = []
    at = 0
    for m in U8_LITERAL.finditer(text):
        out.append(escape_piece(text[at:m.start()]))
        out.append(m.group(0))
        at = m.end()
    out.append(escape_piece(text[at:]))
    return "".join(out)


def main() -> int:
    source, destination = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        text = escape(f.read())
    os.makedirs(os.path.dirname(destination), exist_ok=True)
    # Leave an unchanged copy alone so that nothing recompiles needlessly.
    if os.path.exists(destination):
        with open(destination, encoding="utf-8") as f:
            if f.read() == text:
                return 0
    with open(destination, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
