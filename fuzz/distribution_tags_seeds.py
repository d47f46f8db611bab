#!/usr/bin/env python3
"""Writes the seed corpus of fuzz/distribution_tags.cpp into
fuzz/corpus/distribution_tags/.

Each seed is one tag text: a stored panel list or a distribution number,
as the viewer writes them and as a damaged or foreign document may hold
them."""
import os

seeds = {
    "written": "3:4,7,9",
    "one_panel": "1:1",
    "empty_list": "0:",
    "number": "12",
    "short_list": "3:4",
    "long_list": "5:1,2,3,4,5,6,7",
    "huge_count": "1000000000:1",
    "negative_count": "-5:",
    "no_colon": "7",
    "not_a_number": "x",
    "number_past_int32": "2:99999999999,1",
    "last_int32": "2147483647",
    "first_past_int32": "2147483648",
    "blanks": " 2: 3, 4",
    "stray_text": "3:4x,y,9z",
    "empty_numbers": "3:,,",
    "nul_inside": "2:1\x002",
    "many": "400:" + ",".join(str(i) for i in range(400)),
}

here = os.path.dirname(os.path.abspath(__file__))
folder = os.path.join(here, "corpus", "distribution_tags")
os.makedirs(folder, exist_ok=True)
for name, text in seeds.items():
    with open(os.path.join(folder, name), "wb") as out:
        out.write(text.encode())
