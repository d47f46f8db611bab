#!/usr/bin/env python3
"""Writes the outline test set of the carton's planar triangulation.

Each file holds one outline as a designer or a clipped die line gives it:
rings of "x y" lines, a line "ring" between rings, "#" comments. The
triangulation takes every ring on one contour under the odd-even rule.
index.txt lists the files. Run from this folder; the output is checked in.
"""
import math

OUTLINES = {}


def outline(name, comment, rings):
    OUTLINES[name] = (comment, rings)


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def mirrored(rings, axis=0.0):
    return [[(2 * axis - x, y) for x, y in ring] for ring in rings]


# Holes touching each other or the outline at one point, as separate rings.
outline("touching-holes-corner", "two square windows sharing a corner",
        [rect(0, 0, 10, 10), rect(2, 2, 5, 5), rect(5, 5, 8, 8)])
outline("hole-corner-on-outline", "a diamond window whose corner lies on the outline's edge",
        [rect(0, 0, 10, 10), [(5, 0), (7, 2), (5, 4), (3, 2)]])
outline("hole-corner-on-outline-corner", "a window touching the outline at its corner",
        [rect(0, 0, 10, 10), [(0, 0), (4, 1), (3, 3), (1, 4)]])
outline("holes-touching-at-vertex-row", "five triangular holes touching tip to tip in a row",
        [rect(0, 0, 12, 6)] + [[(1 + 2 * i, 3), (3 + 2 * i, 3), (2 + 2 * i, 4.5)] for i in range(5)]
        + [[(1 + 2 * i, 3), (2 + 2 * i, 1.5), (3 + 2 * i, 3)] for i in range(5)])

# Coincident and collinear edges.
outline("hole-along-outline-edge", "a notch-like window lying along the bottom edge",
        [rect(0, 0, 10, 10), rect(3, 0, 6, 4)])
outline("holes-sharing-sides", "a grid of windows sharing their sides, as a building's bays",
        [rect(0, 0, 13, 9)] + [rect(1 + 3 * i, 1 + 3.5 * j, 4 + 3 * i, 4.5 + 3.5 * j)
                               for i in range(4) for j in range(2)])
outline("equal-holes", "a window drawn twice (the pair cancels)",
        [rect(0, 0, 10, 10), rect(2, 2, 4, 4), [(2, 2), (2, 4), (4, 4), (4, 2)]])
outline("hole-equal-to-outline", "a ring equal to the outline: nothing is left",
        [rect(0, 0, 10, 10), [(0, 10), (10, 10), (10, 0), (0, 0)]])
outline("collinear-points", "sides carrying points along them, a window with the same",
        [[(0, 0), (2, 0), (5, 0), (9, 0), (12, 0), (12, 3), (12, 8), (8, 8), (8, 4), (8, 2),
          (4, 2), (4, 8), (0, 8), (0, 5), (0, 1)],
         [(1, 3), (1, 5), (1, 7), (2, 7), (3, 7), (3, 5), (3, 3), (2, 3)]])
outline("overlapping-collinear-edges", "two windows whose sides overlap in part along one line",
        [rect(0, 0, 10, 10), rect(2, 2, 6, 5), rect(4, 5, 8, 8)])

# Repeated points.
outline("repeated-points", "runs of repeated points, the closing point written twice",
        [[(0, 0), (0, 0), (6, 0), (6, 0), (6, 0), (6, 5), (3, 7), (0, 5), (0, 0)],
         [(2, 2), (2, 3), (2, 3), (4, 3), (4, 2), (2, 2)]])
outline("closed-twice-panel", "a rounded panel with its first point repeated at the end",
        [[(6 + 6 * math.cos(math.pi + math.pi / 2 * i / 7), 6 + 6 * math.sin(math.pi + math.pi / 2 * i / 7))
          for i in range(8)]
         + [(54 + 6 * math.cos(1.5 * math.pi + math.pi / 2 * i / 7), 6 + 6 * math.sin(1.5 * math.pi + math.pi / 2 * i / 7))
            for i in range(8)]
         + [(54 + 6 * math.cos(math.pi / 2 * i / 7), 34 + 6 * math.sin(math.pi / 2 * i / 7)) for i in range(8)]
         + [(6 + 6 * math.cos(0.5 * math.pi + math.pi / 2 * i / 7), 34 + 6 * math.sin(0.5 * math.pi + math.pi / 2 * i / 7))
            for i in range(8)]])
OUTLINES["closed-twice-panel"][1][0].append(OUTLINES["closed-twice-panel"][1][0][0])

# Spikes: an edge that goes out and comes back along itself.
outline("spikes", "a spike out of the outline, one into it and one into a window",
        [[(0, 0), (5, 0), (5, -3), (5, 0), (10, 0), (10, 10), (7, 10), (7, 6), (7, 10), (0, 10)],
         [(2, 3), (2, 7), (4, 7), (4, 5), (6, 5), (4, 5), (4, 3)]])

# Rings touching at one vertex; a ring passing one place twice.
outline("figure-eight-rings", "two triangles touching at one vertex, as two rings",
        [[(0, 0), (4, 0), (2, 3)], [(2, 3), (4, 6), (0, 6)]])
outline("ring-passing-twice", "one ring that passes one place twice",
        [[(0, 0), (2, 2), (4, 0), (4, 4), (2, 2), (0, 4)]])
outline("keyhole-self-touching", "a ring that touches itself at a vertex and so encloses a hole",
        [[(0, 0), (10, 0), (10, 10), (0, 10), (0, 5), (3, 5), (5, 7), (7, 5), (5, 3), (3, 5), (0, 5)]])
outline("courtyard-touching-wall", "a footprint with a courtyard touching its wall, in map coordinates",
        [[(512300.25 + x, 6123400.5 + y) for x, y in
          [(0, 0), (23.5, 0), (23.5, 4.25), (31.75, 4.25), (31.75, 18.5), (12.0, 18.5), (12.0, 11.0), (0, 11.0)]],
         [(512300.25 + x, 6123400.5 + y) for x, y in
          [(23.5, 4.25), (27.0, 9.5), (27.0, 14.0), (17.0, 14.0), (17.0, 9.5)]]])

# The fan, the bow-tie and the pentagram, drawn both ways.
fan = [rect(0, 0, 20, 20)] + [[(10, 2), (top + 1, 18), (top, 18)] for top in (3.0, 7.0, 11.0, 15.5)]
outline("fan", "thin windows fanning up from one point", fan)
outline("fan-mirrored", "the fan, mirrored", mirrored(fan, 10))
bowtie = [[(0, 0), (4, 4), (4, 0), (0, 4)]]
outline("bow-tie", "a ring crossing itself once", bowtie)
outline("bow-tie-mirrored", "the bow-tie, mirrored", mirrored(bowtie, 2))
pentagram = [[(0, 0), (5, 15), (10, 0), (-3, 9), (13, 9)]]
outline("pentagram", "a five-pointed star drawn in one stroke", pentagram)
outline("pentagram-mirrored", "the pentagram, mirrored", mirrored(pentagram, 5))


# Serrated walls: teeth across the sweep line, and turned.
def serrated(teeth, turned):
    loop = [(0, 0), (teeth, 0), (teeth, 1)]
    for i in range(teeth, 0, -1):
        loop.append((i - 0.5, 2))
        loop.append((i - 1.0, 1))
    if turned:
        loop = [(-y, x) for x, y in loop]
    return [loop]


outline("serrated-wall", "a wall of 374 teeth along x, 751 points", serrated(374, False))
outline("serrated-wall-turned", "the serrated wall turned 90 degrees", serrated(374, True))
outline("serrated-walls-overlapping", "two serrated walls whose teeth interleave, as two rings",
        serrated(120, False) + [[(x + 0.25, 3 - y) for x, y in serrated(120, False)[0]]])


# A lake with islands: a wavy shore, islands, one touching the shore.
def lake():
    shore = []
    for i in range(480):
        a = 2 * math.pi * i / 480
        r = 100 + 8 * math.sin(7 * a) + 3 * math.cos(23 * a)
        shore.append((round(r * math.cos(a), 6), round(r * math.sin(a), 6)))
    rings = [shore]
    for cx, cy, r, n in ((-30, 10, 12, 40), (35, -20, 9, 30), (10, 50, 6, 24)):
        rings.append([(round(cx + r * math.cos(2 * math.pi * k / n), 6),
                       round(cy + r * math.sin(2 * math.pi * k / n), 6)) for k in range(n)])
    tip = shore[0]
    rings.append([tip, (tip[0] - 15, tip[1] - 6), (tip[0] - 18, tip[1] + 5)])
    return rings


outline("lake-with-islands", "a wavy shore of 480 points, islands, one touching the shore", lake())


# A carton panel: window touching the edge, a glue flap drawn along a side.
outline("carton-panel-window-on-edge", "a panel whose window touches its edge and a flap drawn along it",
        [[(0, 0), (80, 0), (80, 120), (0, 120)],
         [(80, 40), (60, 45), (60, 75), (80, 80)],
         [(0, 10), (0, 110), (-12, 100), (-12, 20)],
         [(0, 10), (0, 110), (-12, 100), (-12, 20)]])

# A region near floating-point resolution: a ring that doubles back on its
# own line, a hair off it.
eps = 2.0 ** -52
outline("near-resolution", "a ring folded back on one line, its corners a hair apart: almost nothing inside",
        [[(0.0, 0.0), (1.0, 1.0), (0.5, 0.5 + eps), (1.5, 1.5), (0.25, 0.25 - eps), (0.75, 0.75)]])

# The same a few units of the last place across, away from the origin: the
# odd-even region is about 1e-29.
outline("near-resolution-mote", "a ring of points a few units of the last place apart: a region of about 1e-29",
        [[(-0.099999999999997008, -3.399999999999995), (-0.099999999999997008, -3.3999999999999937),
          (-0.09999999999999401, -3.3999999999999986), (-0.099999999999999006, -3.3999999999999946),
          (-0.10000000000000001, -3.3999999999999955), (-0.09999999999999401, -3.3999999999999977),
          (-0.099999999999996009, -3.3999999999999937), (-0.099999999999998007, -3.3999999999999959),
          (-0.099999999999997008, -3.3999999999999999)]])

# A star of five points a few units of the last place across, drawn in one
# stroke: every crossing of it lies within rounding of its points, and its
# region (about 8e-29) is below what rounding of its coordinates can tell
# from nothing.
outline("near-resolution-star", "a star of points a few units of the last place apart, drawn in one stroke",
        [[(4.9100027445468237, -4.1936793407236426), (4.9100027445468228, -4.1936793407236248),
          (4.9100027445468069, -4.1936793407236346), (4.910002744546822, -4.193679340723623),
          (4.9100027445468157, -4.1936793407236417)]])

# Two rings of one contour a few units of the last place across that cross
# each other within rounding of their points.
outline("near-resolution-rings", "two rings a few units of the last place across, crossing each other",
        [[(-1.9162985520881397, 0.62339038187996088), (-1.9162985520881408, 0.62339038187996088),
          (-1.9162985520881404, 0.62339038187996065), (-1.9162985520881384, 0.62339038187995965)],
         [(-1.9162985520881404, 0.62339038187996099), (-1.9162985520881393, 0.62339038187996021),
          (-1.9162985520881395, 0.62339038187996021), (-1.9162985520881402, 0.6233903818799601)]])

with open("index.txt", "w") as index:
    index.write("# The outline test set, written by make_outlines.py.\n")
    for name, (comment, rings) in OUTLINES.items():
        file_name = name + ".txt"
        index.write(file_name + "\n")
        with open(file_name, "w") as out:
            out.write("# " + comment + "\n")
            for k, ring in enumerate(rings):
                if k:
                    out.write("ring\n")
                for x, y in ring:
                    out.write("%r %r\n" % (float(x), float(y)))
