#!/usr/bin/env python3
"""Writes the seed corpus of fuzz/document_tags.cpp into fuzz/corpus/document_tags/.

Each seed is four fields separated by newlines: the path tag, the time-stamp
tag, the code-page tag and a design text (bytes in that code page)."""
import os

seeds = {
    "placed": [b"/home/me/designs/box.box", b"1766530000", b"1252", b"Caf\xe9 lid"],
    "cyrillic": [b"/tmp/\xd0\xba.box", b"0", b"1251", b"\xca\xf0\xfb\xf8\xea\xe0"],
    "japanese": [b"box.box", b"-1", b"932", b"\x93\xfa\x96\x7b\x8c\xea"],
    "empty": [b"", b"", b"", b""],
    "odd": [b"a" * 300, b"99999999999999999999999", b"12x", b"\xff\xfe\x80"],
    "unknown_page": [b"/x/y/", b" 12", b"65001", b"plain"],
}

here = os.path.dirname(os.path.abspath(__file__))
folder = os.path.join(here, "corpus", "document_tags")
os.makedirs(folder, exist_ok=True)
for name, fields in seeds.items():
    with open(os.path.join(folder, name), "wb") as out:
        out.write(b"\n".join(fields))
