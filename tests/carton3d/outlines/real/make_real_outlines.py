#!/usr/bin/env python3
"""Writes the real-looking outlines of the carton's planar triangulation.

Larger than the edge cases one folder up: outlines as die lines, traced
artwork and maps give them, with thousands of points, holes touching each
other or the outline, shared vertices and collinear runs. Same format: rings
of "x y" lines, a line "ring" between rings, "#" comments; every ring of one
outline goes on one contour under the odd-even rule. index.txt lists the
files. Run from this folder; the output is checked in.
"""
import math

OUTLINES = {}


def outline(name, comment, rings):
    OUTLINES[name] = (comment, rings)


def r6(p):
    return (round(p[0], 6), round(p[1], 6))


def rounded_rect(x0, y0, x1, y1, radius, arc_points, step=None):
    """A rectangle with rounded corners, counter-clockwise; with step, the
    straight sides carry points every step units (collinear runs)."""
    loop = []
    corners = ((x1 - radius, y0 + radius, -0.5 * math.pi), (x1 - radius, y1 - radius, 0.0),
               (x0 + radius, y1 - radius, 0.5 * math.pi), (x0 + radius, y0 + radius, math.pi))
    for k, (cx, cy, start) in enumerate(corners):
        for i in range(arc_points):
            a = start + 0.5 * math.pi * i / (arc_points - 1)
            loop.append(r6((cx + radius * math.cos(a), cy + radius * math.sin(a))))
        if step:
            nx, ny, ns = corners[(k + 1) % 4]
            a = start + 0.5 * math.pi
            sx, sy = cx + radius * math.cos(a), cy + radius * math.sin(a)
            ex, ey = nx + radius * math.cos(ns), ny + radius * math.sin(ns)
            length = math.hypot(ex - sx, ey - sy)
            count = int(length / step)
            for j in range(1, count):
                t = j / count
                loop.append(r6((sx + t * (ex - sx), sy + t * (ey - sy))))
    return loop


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def circle(cx, cy, r, n, phase=0.0):
    return [r6((cx + r * math.cos(phase + 2 * math.pi * k / n), cy + r * math.sin(phase + 2 * math.pi * k / n)))
            for k in range(n)]


# A carton panel as a die line gives it: rounded corners, points along the
# straight sides, rounded windows, two of them sharing a corner point and one
# whose corner lies on the panel's edge.
def die_panel():
    rings = [rounded_rect(0, 0, 300, 200, 8, 40, step=1.0)]
    for i in range(4):
        for j in range(2):
            x0, y0 = 20 + 68 * i, 30 + 80 * j
            rings.append(rounded_rect(x0, y0, x0 + 50, y0 + 60, 5, 12))
    rings.append([(150, 100), (160, 110), (150, 120), (140, 110)])  # between the windows
    rings.append([(150, 120), (160, 130), (150, 140), (140, 130)])  # touching the one below at a corner
    rings.append([(150, 0), (156, 8), (144, 8)])  # a corner on the bottom edge
    return rings


outline("die-panel-windows", "a rounded panel with points along its sides, windows, two diamonds touching "
        "at a corner and a notch window whose corner lies on the edge", die_panel())


# A lake: a wavy shore, many islands, two touching each other at a point and
# one touching the shore.
def lake(points, islands):
    shore = []
    for i in range(points):
        a = 2 * math.pi * i / points
        r = 1000 + 80 * math.sin(7 * a) + 30 * math.cos(23 * a) + 9 * math.sin(97 * a)
        shore.append(r6((r * math.cos(a), r * math.sin(a))))
    rings = [shore]
    for k in range(islands):
        a = 2 * math.pi * k / islands
        d = 300 + 350 * ((k * 7) % 5) / 4
        rings.append(circle(d * math.cos(a), d * math.sin(a), 30 + 10 * (k % 3), 40, 0.1 * k))
    # Two islands touching at one point.
    rings.append([(0, 0), (40, -10), (60, 20), (30, 35)])
    rings.append([(0, 0), (-30, 35), (-60, 20), (-40, -10)])
    # One touching the shore at its first point.
    tip = shore[0]
    rings.append([tip, (tip[0] - 60, tip[1] - 25), (tip[0] - 70, tip[1] + 20)])
    return rings


outline("lake-islands-large", "a wavy shore of 3,000 points, 30 islands, two touching, one touching the shore",
        lake(3000, 30))


# A gear: teeth with sampled flanks, a bore and lightening holes.
def gear(teeth, flank_points):
    loop = []
    root, tip = 90.0, 100.0
    pitch = 2 * math.pi / teeth
    for t in range(teeth):
        a0 = t * pitch
        # root arc, rising flank, tip arc, falling flank
        for i in range(flank_points):
            loop.append((root, a0 + 0.25 * pitch * i / flank_points))
        for i in range(flank_points):
            s = i / flank_points
            loop.append((root + (tip - root) * s, a0 + pitch * (0.25 + 0.1 * s)))
        for i in range(flank_points):
            loop.append((tip, a0 + pitch * (0.35 + 0.3 * i / flank_points)))
        for i in range(flank_points):
            s = i / flank_points
            loop.append((tip - (tip - root) * s, a0 + pitch * (0.65 + 0.1 * s)))
    rings = [[r6((r * math.cos(a), r * math.sin(a))) for r, a in loop]]
    rings.append(circle(0, 0, 20, 200))
    for k in range(6):
        a = 2 * math.pi * k / 6
        rings.append(circle(55 * math.cos(a), 55 * math.sin(a), 15, 60))
    return rings


outline("gear", "a gear of 48 teeth with sampled flanks, a bore and six lightening holes", gear(48, 12))


# A perforated sheet: square holes in a checkerboard, each touching its
# diagonal neighbours at its corners; points along the sheet's sides.
def perforated(columns, rows):
    sheet = []
    w, h = columns + 2, rows + 2
    for x in range(0, 4 * w):
        sheet.append((x * 0.25, 0))
    for y in range(0, 4 * h):
        sheet.append((w, y * 0.25))
    for x in range(4 * w, 0, -1):
        sheet.append((x * 0.25, h))
    for y in range(4 * h, 0, -1):
        sheet.append((0, y * 0.25))
    rings = [sheet]
    for i in range(columns):
        for j in range(rows):
            if (i + j) % 2 == 0:
                rings.append(rect(1 + i, 1 + j, 2 + i, 2 + j))
    return rings


outline("perforated-checkerboard", "a sheet with square holes in a checkerboard, touching at their corners",
        perforated(30, 20))


# Traced artwork: the staircase outline of a bitmap (a disc with a ring of
# holes), every pixel corner a point, so straight runs carry collinear
# points, and pixels touching diagonally share a corner.
def pixel_trace(size):
    c = size / 2.0

    def filled(i, j):
        x, y = i + 0.5 - c, j + 0.5 - c
        r = math.hypot(x, y)
        if r > 0.48 * size:
            return False
        # holes: small discs on a ring, and a diagonal pixel pair pattern
        for k in range(8):
            a = 2 * math.pi * k / 8
            if math.hypot(x - 0.25 * size * math.cos(a), y - 0.25 * size * math.sin(a)) < 0.06 * size:
                return False
        if abs(x) < 0.1 * size and abs(y) < 0.1 * size and (int(math.floor(x)) + int(math.floor(y))) % 2 == 0:
            return False  # a checker of single-pixel holes in the middle
        return True

    # Boundary edges of filled pixels, directed with the filled side on the left.
    edges = {}
    for i in range(size):
        for j in range(size):
            if not filled(i, j):
                continue
            if j == 0 or not filled(i, j - 1):
                edges.setdefault((i, j), []).append((i + 1, j))
            if i == size - 1 or not filled(i + 1, j):
                edges.setdefault((i + 1, j), []).append((i + 1, j + 1))
            if j == size - 1 or not filled(i, j + 1):
                edges.setdefault((i + 1, j + 1), []).append((i, j + 1))
            if i == 0 or not filled(i - 1, j):
                edges.setdefault((i, j + 1), []).append((i, j))
    rings = []
    while edges:
        start = next(iter(edges))
        ring = [start]
        p = start
        while True:
            outs = edges[p]
            q = outs.pop()
            if not outs:
                del edges[p]
            if q == start:
                break
            ring.append(q)
            p = q
        rings.append([(float(x), float(y)) for x, y in ring])
    rings.sort(key=lambda r: -len(r))
    return rings


outline("pixel-traced-disc", "the pixel outline of a disc with holes, collinear runs, corners shared "
        "diagonally", pixel_trace(160))


# A tear strip: a panel with a row of slots along a perforation line, and a
# zipper of small triangular cuts.
def tear_strip(slots):
    panel = rounded_rect(0, 0, 3 * slots + 20, 60, 4, 10)
    rings = [panel]
    for k in range(slots):
        x = 10 + 3 * k
        rings.append(rect(x, 28, x + 2, 29))
    for k in range(slots):
        x = 10.5 + 3 * k
        rings.append([(x, 40), (x + 2, 40), (x + 1, 41.5)])
    return rings


outline("tear-strip", "a panel with a row of 250 slots and 250 triangular cuts", tear_strip(250))


# A tray with zigzag teeth on all four sides.
def zigzag_tray(teeth):
    loop = []
    for i in range(teeth):
        loop += [(i, 0), (i + 0.5, -1)]
    for i in range(teeth):
        loop += [(teeth, i), (teeth + 1, i + 0.5)]
    for i in range(teeth, 0, -1):
        loop += [(i, teeth), (i - 0.5, teeth + 1)]
    for i in range(teeth, 0, -1):
        loop += [(0, i), (-1, i - 0.5)]
    return [loop]


outline("zigzag-tray", "a tray with zigzag teeth on all four sides, 3,000 points", zigzag_tray(375))


# A floor plan: walls with points where the inner walls meet them, two
# courtyards, one touching the outer wall along a side.
def floor_plan(bays):
    outer = []
    for x in range(0, 10 * bays + 1, 2):
        outer.append((x, 0))
    for y in range(2, 60, 2):
        outer.append((10 * bays, y))
    for x in range(10 * bays, -1, -2):
        outer.append((x, 60))
    for y in range(58, 0, -2):
        outer.append((0, y))
    rings = [outer]
    for b in range(1, bays - 1, 3):
        rings.append(rect(10 * b + 2, 20, 10 * b + 8, 40))
    rings.append([(20, 60), (30, 60), (30, 50), (20, 50)])  # along the outer wall's top
    return rings


outline("floor-plan", "an outer wall with points every 2 units, courtyards, one along the wall", floor_plan(60))


# Map-like: a Koch snowflake coastline with a Koch lake inside.
def koch(level, scale, cx, cy, reverse=False):
    pts = [(0.0, 0.0), (0.5, math.sqrt(3) / 2), (1.0, 0.0)]
    pts = [pts[0], pts[2], pts[1]]  # counter-clockwise
    for _ in range(level):
        out = []
        for k in range(len(pts)):
            ax, ay = pts[k]
            bx, by = pts[(k + 1) % len(pts)]
            dx, dy = (bx - ax) / 3, (by - ay) / 3
            p1 = (ax + dx, ay + dy)
            p2 = (ax + 2 * dx, ay + 2 * dy)
            # outward (right of a counter-clockwise edge)
            px = p1[0] + dx * 0.5 + dy * math.sqrt(3) / 2
            py = p1[1] + dy * 0.5 - dx * math.sqrt(3) / 2
            out += [(ax, ay), p1, (px, py), p2]
        pts = out
    ring = [r6((cx + scale * (x - 0.5), cy + scale * (y - 0.29))) for x, y in pts]
    return ring[::-1] if reverse else ring


outline("koch-coast", "a Koch snowflake coast of 3,072 points with a Koch lake of 768",
        [koch(5, 300, 0, 0), koch(4, 60, 0, 0, True)])

with open("index.txt", "w") as index:
    index.write("# The real-looking outlines, written by make_real_outlines.py.\n")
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
