#!/usr/bin/env python3
"""Writes the seed corpus of fuzz/line_type_names.cpp into
fuzz/corpus/line_type_names/.

Each seed: a code-page byte (index into the fuzz target's table), a buffer
size byte, the line-type name, a NUL, and a design text."""
import os

seeds = {
    "crease_latin1": (0, 63, b"Crease", b"Caf\xe9"),
    "morvex_cut_cyrillic": (3, 5, b"xmorvex_cut", b"\xcf\xf0\xe8\xe2\xe5\xf2"),
    "morvex_at_end": (1, 10, b"Crease morvex", b"abc"),
    "morvex_cut_separator": (11, 3, b"morvex\xe2\x80", b"\x82\xa0\x82\xa2"),
    "special_rule_johab": (7, 4, b"SPECIAL RULE", b"\x88\x61\x88\x62"),
    "unknown_big5": (9, 2, b"No such rule", b"\xa4\xa4\xa4"),
    "bad_sjis": (11, 40, b"Sample rev crease cross", b"ok\x82"),
    "vietnamese": (6, 8, b"morvex\xc2\xa0Nick", b"\xc3\xd0\xd2"),
}

here = os.path.dirname(os.path.abspath(__file__))
folder = os.path.join(here, "corpus", "line_type_names")
os.makedirs(folder, exist_ok=True)
for name, (page, size, line_type, text) in seeds.items():
    with open(os.path.join(folder, name), "wb") as out:
        out.write(bytes([page, size]) + line_type + b"\0" + text)
