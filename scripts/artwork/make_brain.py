#!/usr/bin/env python3
"""Lays out the brain artwork and writes it as C++ data.

The picture is 233 coloured circles (neuron bodies) over two grey networks of thin lines, in a
frame of 761.41 by 623.67 units. The colours in their order, the radii, the outermost circles and
a few rows are fixed because the painter's pulse, the colour drift and the celebration's palette
depend on them; everything else is laid out here, deterministically, inside a brain silhouette.

    python3 scripts/artwork/make_brain.py > app/ui/study/brain_artwork_data.cpp

Standard library only; the same output on every run.
"""

import math
import sys

FRAME_W, FRAME_H = 761.41, 623.67
K = 0.5523  # quarter-circle constant of the four-curve circle
HALF_WIDTH = 1.0  # lines of the networks are about 2 units wide


class Lcg:
    """A small 64-bit linear congruential generator, so the output never depends on Python's."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def uniform(self):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) & 0xFFFFFFFFFFFFFFFF
        return (self.state >> 11) / float(1 << 53)

    def below(self, n):
        return min(n - 1, int(self.uniform() * n))

    def gauss(self):
        u1 = max(self.uniform(), 1e-12)
        return math.sqrt(-2 * math.log(u1)) * math.cos(2 * math.pi * self.uniform())


# Colour, index of first occurrence, number of circles, family (a place in the brain).
COLOURS = [
    (0xFFF8AA8E, 0, 4, "red"), (0xFFF05B40, 1, 5, "red"), (0xFFFBD2C0, 2, 3, "red"),
    (0xFFEC1E24, 3, 16, "red"), (0xFFF48366, 4, 8, "red"),
    (0xFFDE75FF, 25, 2, "violet"), (0xFFE697FF, 26, 2, "violet"), (0xFFEFBAFF, 29, 1, "violet"),
    (0xFFFFD899, 30, 1, "yellow"), (0xFFFFB133, 31, 1, "yellow"),
    (0xFF009904, 32, 7, "green"), (0xFF00CC05, 33, 7, "green"), (0xFF33D637, 34, 7, "green"),
    (0xFF99EB9B, 35, 4, "green"), (0xFF006603, 36, 13, "green"), (0xFFCCF5CD, 42, 2, "green"),
    (0xFF66E069, 48, 1, "green"),
    (0xFFD966B4, 61, 7, "magenta"), (0xFFCC339B, 62, 8, "magenta"), (0xFFE599CD, 63, 6, "magenta"),
    (0xFFBF0082, 64, 10, "magenta"), (0xFFF2CCE6, 71, 3, "magenta"), (0xFF8F0062, 79, 19, "magenta"),
    (0xFF003FBC, 85, 7, "blue"), (0xFF668CD7, 86, 4, "blue"), (0xFF99B2E4, 87, 3, "blue"),
    (0xFFCCD9F2, 88, 2, "blue"), (0xFF3365C9, 90, 7, "blue"), (0xFF002F8D, 96, 7, "blue"),
    (0xFFA13EBF, 120, 9, "purple"), (0xFFFF9D00, 121, 8, "yellow"), (0xFF69D9F7, 122, 13, "cyan"),
    (0xFF00205E, 131, 5, "blue"), (0xFF58595B, 189, 9, "grey"), (0xFF8CDCFA, 209, 8, "cyan"),
    (0xFFC5F4FF, 211, 6, "cyan"), (0xFF91E5F9, 214, 4, "cyan"), (0xFFCFF6FF, 216, 4, "cyan"),
]

# Where each family gathers (frame units) and how far it spreads.
FAMILY_HOME = {
    "red": (150, 215, 95), "violet": (300, 95, 70), "yellow": (250, 330, 80),
    "green": (190, 420, 95), "magenta": (340, 440, 95), "blue": (470, 260, 105),
    "purple": (680, 300, 60), "cyan": (610, 150, 90), "grey": (590, 470, 70),
}

RADII = [(4.14, 99), (4.25, 1), (5.67, 3), (7.09, 17), (7.33, 57), (8.5, 8), (9.92, 17),
         (11.34, 15), (12.75, 8), (14.17, 6), (15.59, 2)]

# Circles whose place, size or colour is fixed: index -> (cx, cy, r, colour or None).
FIXED = {
    0: (33.48, 229.34, 5.67, 0xFFF8AA8E),
    124: (438.34, 203.88, 15.59, 0xFF8F0062),
    139: (289.09378409, 474.80017072, 11.34, 0xFF8F0062),
    147: (7.34, 250.48, 7.33, None),
    155: (394.33, 12.76, 12.75, None),
    159: (600.15222479, 68.43400987, 7.33, 0xFF69D9F7),
    165: (747.24, 321.0, 14.17, None),
    196: (512.11, 616.33, 7.34, None),
    232: (643.27, 167.55, 4.14, 0xFF69D9F7),
}
OVALS = {139, 159}
COUNT = 233


def assign_colours(rng):
    family = {c: f for c, _, _, f in COLOURS}
    first = {i: c for c, i, _, _ in COLOURS}
    need = {c: n for c, _, n, _ in COLOURS}
    slots = [None] * COUNT
    for i, c in first.items():
        slots[i] = c
        need[c] -= 1
    for i, (_, _, _, c) in FIXED.items():
        if c is not None and slots[i] is None:
            slots[i] = c
            need[c] -= 1
    first_of = {c: i for c, i, _, _ in COLOURS}

    def feasible(i_from, needs):
        # Earliest deadline first, walking back from slot i_from - 1: a colour can only fill
        # slots after its first occurrence.
        needs = dict(needs)
        for j in range(i_from - 1, -1, -1):
            if slots[j] is not None:
                continue
            options = [c for c in needs if needs[c] > 0 and first_of[c] < j]
            if not options:
                return all(v == 0 for v in needs.values())
            c = max(options, key=lambda c: first_of[c])
            needs[c] -= 1
        return all(v == 0 for v in needs.values())

    # Backwards, so colours first seen late get their slots before those are taken.
    for i in range(COUNT - 1, -1, -1):
        if slots[i] is not None:
            continue
        options = [c for c in need if need[c] > 0 and first_of[c] < i]
        latest = max(options, key=lambda c: first_of[c])
        same = [c for c in options if family[c] == family[latest]]
        others = [c for c in options if family[c] != family[latest]]
        order = sorted(same, key=lambda c: rng.uniform()) + sorted(others, key=lambda c: rng.uniform())
        for c in order:
            need[c] -= 1
            if feasible(i, need):
                slots[i] = c
                break
            need[c] += 1
        else:
            raise SystemExit("no colour fits slot %d" % i)
    assert all(v == 0 for v in need.values())
    return slots, family


def assign_radii(rng):
    pool = []
    for r, n in RADII:
        pool += [r] * n
    for (_, _, r, _) in FIXED.values():
        match = min(pool, key=lambda p: abs(p - r))
        pool.remove(match)
    for i in range(len(pool) - 1, 0, -1):
        j = rng.below(i + 1)
        pool[i], pool[j] = pool[j], pool[i]
    radii = []
    for i in range(COUNT):
        radii.append(FIXED[i][2] if i in FIXED else pool.pop())
    return radii


def inside_brain(x, y, r):
    """A side view: the cerebrum as a wide oval, a flatter underside, the brain stem below."""
    ex, ey = (x - 381) / (372 - r), (y - 282) / (270 - r)
    cerebrum = ex * ex + ey * ey <= 1 and y < 540 - r - 0.25 * max(0, 300 - x) * 0.3
    sx, sy = (x - 512) / max(1, 52 - r), (y - 560) / max(1, 60 - r)
    stem = sx * sx + sy * sy <= 1
    cx, cy = (x - 610) / (120 - r), (y - 480) / (75 - r)
    cerebellum = cx * cx + cy * cy <= 1
    return cerebrum or stem or cerebellum


def in_frame(x, y, r):
    # Strictly inside, so the four fixed outermost circles stay the outermost.
    return (x - r >= 1.5 and x + r <= FRAME_W - 1.5 and y - r >= 1.5 and y + r <= FRAME_H - 1.5
            and 7.34 <= x <= 747.24 and 12.76 <= y <= 616.33)


def place_circles(rng, colours, family, radii):
    placed = [None] * COUNT
    for i, (cx, cy, _, _) in FIXED.items():
        placed[i] = (cx, cy)
    for i in range(COUNT):
        if placed[i] is not None:
            continue
        r = radii[i]
        hx, hy, spread = FAMILY_HOME[family[colours[i]]]
        best, best_score = None, -1e9
        tries = 0
        while tries < 4000 and (best is None or tries < 80):
            tries += 1
            grow = 1 + tries / 400
            x = hx + rng.gauss() * spread * grow
            y = hy + rng.gauss() * spread * grow
            if not (in_frame(x, y, r) and inside_brain(x, y, r)):
                continue
            clearance = min((math.hypot(x - p[0], y - p[1]) - r - radii[j]
                             for j, p in enumerate(placed) if p is not None), default=100)
            if clearance < 3:
                continue
            score = min(clearance, 40) - 0.12 * math.hypot(x - hx, y - hy)
            if score > best_score:
                best, best_score = (x, y), score
        if best is None:
            raise SystemExit("no room for circle %d" % i)
        placed[i] = (round(best[0], 2), round(best[1], 2))
    return placed


def circle_path(cx, cy, r):
    k = K * r
    f = lambda v: round(v, 2)
    return [f(cx + r), f(cy),
            f(cx + r), f(cy - k), f(cx + k), f(cy - r), f(cx), f(cy - r),
            f(cx - k), f(cy - r), f(cx - r), f(cy - k), f(cx - r), f(cy),
            f(cx - r), f(cy + k), f(cx - k), f(cy + r), f(cx), f(cy + r),
            f(cx + k), f(cy + r), f(cx + r), f(cy + k), f(cx + r), f(cy)]


# ---- the networks -------------------------------------------------------------------------

def spanning_tree(root, nodes, fixed_edges):
    """Euclidean minimum spanning tree grown from the nodes already linked by fixed_edges."""
    parent = {root: None}
    for a, b in fixed_edges:
        parent[b] = a
    rest = [n for n in nodes if n not in parent]
    while rest:
        best = None
        for n in rest:
            for t in parent:
                d = (n[0] - t[0]) ** 2 + (n[1] - t[1]) ** 2
                if best is None or d < best[0]:
                    best = (d, n, t)
        _, n, t = best
        parent[n] = t
        rest.remove(n)
    children = {n: [] for n in parent}
    for n, p in parent.items():
        if p is not None:
            children[p].append(n)
    return parent, children


def angle(a, b):
    return math.atan2(b[1] - a[1], b[0] - a[0])


def tour_outline(root, parent, children, first_child):
    """The outline around a tree of lines: its Euler tour offset to the right of travel by half the
    line width, one mitred corner per turn, two points where a line ends."""
    def ordered(node, incoming):
        kids = list(children[node])
        if not kids:
            return []
        if incoming is None:
            ref = angle(node, first_child) + 1e-9
        else:
            ref = incoming
        return sorted(kids, key=lambda c: (ref - angle(node, c)) % (2 * math.pi))

    segments = []  # directed segments of the tour, in order

    def walk(node, incoming):
        for c in ordered(node, incoming):
            segments.append((node, c))
            walk(c, angle(c, node))
            segments.append((c, node))
    walk(root, None)

    def right_normal(a, b):
        d = math.hypot(b[0] - a[0], b[1] - a[1])
        dx, dy = (b[0] - a[0]) / d, (b[1] - a[1]) / d
        return -dy * HALF_WIDTH, dx * HALF_WIDTH, dx, dy

    points = []
    n = len(segments)
    for i in range(n):
        a, b = segments[i]
        _, c = segments[(i + 1) % n]
        n1x, n1y, d1x, d1y = right_normal(a, b)
        n2x, n2y, d2x, d2y = right_normal(b, c)
        cross = d1x * d2y - d1y * d2x
        dot = d1x * d2x + d1y * d2y
        if abs(cross) < 1e-6 and dot < 0:  # the line ends here and the tour turns back
            points.append((b[0] + n1x, b[1] + n1y))
            points.append((b[0] + n2x, b[1] + n2y))
            continue
        # Intersection of the two offset lines, bevelled where the mitre would be long.
        p1 = (b[0] + n1x, b[1] + n1y)
        p2 = (b[0] + n2x, b[1] + n2y)
        if abs(cross) < 1e-9:
            points.append(p1)
            continue
        t = ((p2[0] - p1[0]) * d2y - (p2[1] - p1[1]) * d2x) / cross
        m = (p1[0] + d1x * t, p1[1] + d1y * t)
        if math.hypot(m[0] - b[0], m[1] - b[1]) > 3 * HALF_WIDTH:
            points.append(p1)
            points.append(p2)
        else:
            points.append(m)
    # The tour's last corner (at the root) is where the outline begins.
    return [points[-1]] + points[:-1]


def fit_count(points, count):
    """Adds points on the longest edges until the closed outline has `count` vertices."""
    pts = list(points)
    if len(pts) > count:
        raise SystemExit("outline has %d vertices, more than %d" % (len(pts), count))
    while len(pts) < count:
        best, bi = -1, 0
        for i in range(len(pts)):
            a, b = pts[i], pts[(i + 1) % len(pts)]
            d = math.hypot(b[0] - a[0], b[1] - a[1])
            if d > best:
                best, bi = d, i
        a, b = pts[bi], pts[(bi + 1) % len(pts)]
        pts.insert(bi + 1, ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2))
    return pts


def pin_bounds(pts, box, keep):
    """Rounds to 2 decimals, keeps every vertex inside box and puts the outermost ones on it."""
    x0, y0, x1, y1 = box
    pts = [(min(max(round(x, 2), x0), x1), min(max(round(y, 2), y0), y1)) for x, y in pts]
    for side in range(4):
        candidates = [i for i in range(len(pts)) if i >= keep]
        if side == 0:
            i = min(candidates, key=lambda i: pts[i][0]); pts[i] = (x0, pts[i][1])
        elif side == 1:
            i = min(candidates, key=lambda i: pts[i][1]); pts[i] = (pts[i][0], y0)
        elif side == 2:
            i = max(candidates, key=lambda i: pts[i][0]); pts[i] = (x1, pts[i][1])
        else:
            i = max(candidates, key=lambda i: pts[i][1]); pts[i] = (pts[i][0], y1)
    return pts


def pick_nodes(centres, radii, test, limit, rng):
    chosen = [c for c, r in zip(centres, radii) if test(c) and r >= 7]
    while len(chosen) > limit:
        chosen.pop(rng.below(len(chosen)))
    return chosen


def network_left(centres, radii, rng):
    # The beginning of this network is fixed: a hub with a line up that bends to the upper left,
    # and a line to the left.
    hub, bend, tip, west = (87.59, 203.88), (87.6, 177.85), (64.72, 147.8), (22.01, 196.54)
    prefix = [(88.64, 203.46), (88.58, 177.66), (65.51, 147.19), (63.92, 148.4), (86.58, 178.33),
              (86.58, 202.76), (22.12, 195.55)]
    box = (7.21, 68.34, 513.05, 616.68)
    extra = [(8.3, 250.48), (300.0, 69.4), (512.11, 615.6), (160.0, 90.0)]
    nodes = pick_nodes(centres, radii, lambda c: c[0] < 505 and c[1] > 75 and not (c[0] < 120 and c[1] < 215), 56, rng)
    nodes = [n for n in nodes if math.hypot(n[0] - hub[0], n[1] - hub[1]) > 20] + extra
    parent, children = spanning_tree(hub, [hub, bend, tip, west] + nodes,
                                     [(hub, bend), (bend, tip), (hub, west)])
    pts = tour_outline(hub, parent, children, bend)
    pts = fit_count(pts, 193)
    pts[:7] = prefix
    return [pin_bounds(pts, box, 7)]


def network_right(centres, radii, rng):
    root = (599.6, 167.3)
    box = (214.2, 12.53, 748.05, 613.22)
    extra = [(394.33, 13.55), (747.1, 321.0), (560.0, 612.3), (215.2, 300.0)]
    nodes = pick_nodes(centres, radii, lambda c: c[0] > 225 and c[1] < 600 and not (440 < c[0] < 540 and 360 < c[1] < 430), 110, rng)
    nodes = [n for n in nodes if math.hypot(n[0] - root[0], n[1] - root[1]) > 20] + extra
    parent, children = spanning_tree(root, [root] + nodes, [])
    first = min(children[root], key=lambda c: angle(root, c))
    main = fit_count(tour_outline(root, parent, children, first), 387)
    main[0] = (600.38, 166.67)
    main = pin_bounds(main, box, 1)
    # A small separate network in the middle.
    a, b, c, d = (487.6, 397.0), (470.0, 372.0), (510.0, 370.0), (528.0, 410.0)
    parent, children = spanning_tree(a, [a, b, c, d], [(a, b), (a, c), (c, d)])
    small = [(round(x, 2), round(y, 2)) for x, y in fit_count(tour_outline(a, parent, children, b), 14)]
    small[0] = (487.15, 396.13)
    return [main, small]


# ---- output -------------------------------------------------------------------------------

def num(v, places=2):
    text = ("%." + str(places) + "f") % v
    text = text.rstrip("0").rstrip(".") if "." in text else text
    return text if "." in text else text + ".0"


def main():
    rng = Lcg(20240611)
    colours, family = assign_colours(rng)
    radii = assign_radii(rng)
    centres = place_circles(rng, colours, family, radii)

    left = network_left(centres, radii, rng)
    right = network_right(centres, radii, rng)

    out = []
    w = out.append
    w("// Generated by scripts/artwork/make_brain.py; do not edit by hand.")
    w("// The tables keep one record a line.")
    w("// clang-format off")
    w('#include "ui/study/brain_artwork_data.h"')
    w("")
    w("#include <iterator>")
    w("")
    w("namespace BrainArtworkData {")
    w("")
    w("const CircleRecord circles[] = {")
    for i in range(COUNT):
        cx, cy = centres[i]
        r = radii[i]
        if i in OVALS:
            w("    {true, 0x%08X, {%s, %s, %s}}," % (colours[i], num(cx, 8), num(cy, 8), num(r)))
        else:
            w("    {false, 0x%08X, {%s}}," % (colours[i], ", ".join(num(v) for v in circle_path(cx, cy, r))))
    w("};")
    w("static_assert(std::size(circles) == circleCount);")
    w("")

    def emit(name, outlines, cubic_count):
        ops, coords = [], []
        for k, pts in enumerate(outlines):
            ops.append("M")
            coords += [pts[0][0], pts[0][1]]
            segs = list(range(1, len(pts))) + [0]
            # The longest lines of the first outline become curves (drawn straight).
            curved = set()
            if k == 0 and cubic_count:
                lengths = sorted(range(1, len(pts) - 1), key=lambda i: -math.hypot(
                    pts[i][0] - pts[i - 1][0], pts[i][1] - pts[i - 1][1]))
                curved = set(lengths[:cubic_count])
            for i in segs:
                prev = pts[i - 1] if i > 0 else pts[-1]
                cur = pts[i]
                if i in curved:
                    ops.append("C")
                    coords += [round(prev[0] + (cur[0] - prev[0]) / 3, 2), round(prev[1] + (cur[1] - prev[1]) / 3, 2),
                               round(prev[0] + 2 * (cur[0] - prev[0]) / 3, 2), round(prev[1] + 2 * (cur[1] - prev[1]) / 3, 2),
                               cur[0], cur[1]]
                else:
                    ops.append("L")
                    coords += [cur[0], cur[1]]
            ops.append("Z")
        w("const char %sOps[] = \"%s\";" % (name, "".join(ops)))
        w("const double %sCoords[] = {" % name)
        for j in range(0, len(coords), 12):
            w("    " + ", ".join(num(v) for v in coords[j:j + 12]) + ",")
        w("};")
        w("static_assert(sizeof(%sOps) - 1 == %d);" % (name, len(ops)))
        w("static_assert(sizeof(%sCoords) / sizeof(double) == %d);" % (name, len(coords)))
        w("")
        return len(ops), len(coords)

    emit("connection0", left, 0)
    emit("connection1", right, 15)
    w("const Connection connections[] = {")
    w("    {connection0Ops, connection0Coords, sizeof(connection0Coords) / sizeof(double)},")
    w("    {connection1Ops, connection1Coords, sizeof(connection1Coords) / sizeof(double)},")
    w("};")
    w("static_assert(std::size(connections) == connectionCount);")
    w("")
    w("}  // namespace BrainArtworkData")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
