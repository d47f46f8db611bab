#!/usr/bin/env python3
"""Writes the seed corpus of fuzz/guide_tags.cpp into fuzz/corpus/guide_tags/.

Each seed is three fields separated by newlines: the group's "QX_3DGuide"
marker, its normal text and its distance text."""
import os

seeds = {
    "written": ["QX_3DGuide", "0.000000, 1.000000, 0.000000", "25.000000"],
    "sloped": ["QX_3DGuide", "0.707107, -0.707107, 0.000000", "-3.5"],
    "two_numbers": ["QX_3DGuide", "1, 0", "0"],
    "zero_normal": ["QX_3DGuide", "0, 0, 0", "1"],
    "not_finite": ["QX_3DGuide", "nan, inf, 1e39", "-inf"],
    "other_marker": ["QX_3DGuid", "0, 0, 1", "1"],
    "empty": ["", "", ""],
    "long": ["QX_3DGuide" * 50, "1" * 400 + ", 2, 3", "9" * 500],
    "long_normal": ["QX_3DGuide", "0, 0, 2", "6"],
    "tiny_normal": ["QX_3DGuide", "1e-30, 0, 0", "1"],
    "huge_normal": ["QX_3DGuide", "3e38, 3e38, 3e38", "3e38"],
    "decimal_comma": ["QX_3DGuide", "0,5, 0,5, 0", "2,5"],
}

here = os.path.dirname(os.path.abspath(__file__))
folder = os.path.join(here, "corpus", "guide_tags")
os.makedirs(folder, exist_ok=True)
for name, fields in seeds.items():
    with open(os.path.join(folder, name), "wb") as out:
        out.write("\n".join(fields).encode())
