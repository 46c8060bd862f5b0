#!/usr/bin/env python3
"""Draws the start-up picture: a pilot in a padded helmet among the cockpit struts.

Writes the text-art file to standard output. Black lines on a white ground.
"""
W, H = 128, 96
INK, PAPER = 0, 1  # black line, white ground
img = [[PAPER] * W for _ in range(H)]


def put(x, y, v=INK):
    if 0 <= x < W and 0 <= y < H:
        img[y][x] = v


def dot(x, y, v, w):
    # w=1: the pixel; w=2: a 2x2 brush to the right and below
    for dy in range(w):
        for dx in range(w):
            put(x + dx, y + dy, v)


def line(x0, y0, x1, y1, v=INK, w=2):
    dx, dy = abs(x1 - x0), -abs(y1 - y0)
    sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
    err = dx + dy
    while True:
        dot(x0, y0, v, w)
        if x0 == x1 and y0 == y1:
            return
        e2 = 2 * err
        if e2 >= dy:
            err += dy
            x0 += sx
        if e2 <= dx:
            err += dx
            y0 += sy


def path(pts, v=INK, w=2, closed=False):
    pts = list(pts)
    if closed:
        pts.append(pts[0])
    for a, b in zip(pts, pts[1:]):
        line(a[0], a[1], b[0], b[1], v, w)


def spline(pts, steps=12):
    # Catmull-Rom through the points; returns integer points
    out = []
    p = [pts[0]] + list(pts) + [pts[-1]]
    for i in range(1, len(p) - 2):
        p0, p1, p2, p3 = p[i - 1], p[i], p[i + 1], p[i + 2]
        for s in range(steps):
            t = s / steps
            q = [0.5 * ((2 * p1[k]) + (-p0[k] + p2[k]) * t
                        + (2 * p0[k] - 5 * p1[k] + 4 * p2[k] - p3[k]) * t * t
                        + (-p0[k] + 3 * p1[k] - 3 * p2[k] + p3[k]) * t ** 3)
                 for k in range(2)]
            out.append((round(q[0]), round(q[1])))
    out.append((round(pts[-1][0]), round(pts[-1][1])))
    res = []
    for q in out:
        if not res or res[-1] != q:
            res.append(q)
    return res


def curve(pts, v=INK, w=2):
    path(spline(pts), v, w)


def inside_ellipse(x, y, cx, cy, rx, ry):
    if rx <= 0 or ry <= 0:
        return False
    return ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0


def ring(cx, cy, rx, ry, v=INK, w=2, where=lambda x, y: True):
    for y in range(H):
        for x in range(W):
            if (inside_ellipse(x, y, cx, cy, rx, ry)
                    and not inside_ellipse(x, y, cx, cy, rx - w, ry - w)
                    and where(x, y)):
                put(x, y, v)


def disc(cx, cy, rx, ry, v=PAPER, where=lambda x, y: True):
    for y in range(H):
        for x in range(W):
            if inside_ellipse(x, y, cx, cy, rx, ry) and where(x, y):
                put(x, y, v)


def fill_poly(pts, v=PAPER):
    n = len(pts)
    for y in range(H):
        yc = y + 0.5
        xs = []
        for i in range(n):
            (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % n]
            if (y0 <= yc < y1) or (y1 <= yc < y0):
                xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
        xs.sort()
        for a, b in zip(xs[0::2], xs[1::2]):
            for x in range(W):
                if a <= x + 0.5 < b:
                    put(x, y, v)


# ---------------------------------------------------------------- body
# shoulders of the flight jacket, reaching past the struts
fill_poly([(0, 95), (0, 82), (20, 72), (46, 66), (82, 66), (108, 72), (127, 82), (127, 95)])
curve([(0, 84), (18, 74), (46, 66)])
curve([(82, 66), (110, 74), (127, 84)])
# sleeve seams
curve([(18, 75), (21, 84), (22, 95)], INK, 1)
curve([(110, 75), (107, 84), (106, 95)], INK, 1)
# open collar: lapels folding out from the neck
for s in (-1, 1):
    lapel = [(64 + s * 11, 66), (64 + s * 22, 69), (64 + s * 17, 73), (64 + s * 4, 88)]
    fill_poly(lapel, PAPER)
    path(lapel, INK, 2)
# harness straps with their buckles
for s in (-1, 1):
    a, b = 64 + s * 30, 64 + s * 36
    fill_poly([(a, 72), (b, 71), (b + s, 95), (a + s, 95)], PAPER)
    line(a, 72, a + s, 95)
    line(b, 71, b + s, 95)
    bx = min(a, b)
    fill_poly([(bx - 1, 76), (bx + 9, 76), (bx + 9, 83), (bx - 1, 83)], INK)
    fill_poly([(bx + 1, 78), (bx + 7, 78), (bx + 7, 81), (bx + 1, 81)], PAPER)

# neck
fill_poly([(52, 60), (76, 60), (76, 70), (52, 70)])
line(53, 64, 53, 69)
line(74, 64, 74, 69)

# ---------------------------------------------------------------- helmet
helmet = [(42, 64), (35, 54), (33, 38), (36, 20), (46, 8), (64, 3), (82, 8), (92, 20), (95, 38), (93, 54), (86, 64)]
fill_poly(spline(helmet))
curve(helmet)
# lower edge of the ear flaps, closing under the jaw
curve([(42, 64), (47, 66), (52, 64)])
curve([(86, 64), (81, 66), (76, 64)])

# face: from under the brow roll down the cheeks to the chin
face = [(52, 64), (47, 50), (46, 34), (64, 26), (82, 34), (81, 50), (76, 64), (64, 69), (52, 64)]
fill_poly(spline(face))
curve(face)

# brow roll: a padded band across the forehead
upper = [(36, 28), (46, 18), (64, 15), (82, 18), (92, 28)]
lower = [(38, 31), (48, 26), (64, 24), (80, 26), (90, 31)]
fill_poly(spline(upper) + spline(lower)[::-1])
curve(upper)
curve(lower)

# padded ribs over the crown
for top, bot in (((64, 3), (64, 15)), ((55, 4), (53, 16)), ((73, 4), (75, 16)),
                 ((47, 7), (43, 19)), ((81, 7), (85, 19))):
    curve([bot, ((top[0] + bot[0] * 2) / 3, (top[1] + bot[1]) / 2), top], INK, 2)
# padding on the ear flaps
for s in (-1, 1):
    curve([(64 + s * 30, 58), (64 + s * 25, 59), (64 + s * 20, 61)], INK, 1)

# ear cups
for s in (-1, 1):
    cx = 64 + s * 27
    disc(cx, 48, 6, 8, PAPER)
    ring(cx, 48, 6, 8, INK, 2)
    ring(cx, 48, 3, 4, INK, 1)

# ---------------------------------------------------------------- goggles
# strap around the helmet, behind the lenses
fill_poly([(33, 33), (95, 33), (95, 38), (33, 38)], PAPER)
line(33, 33, 95, 33, INK, 1)
line(33, 38, 95, 38, INK, 1)
for s in (-1, 1):
    cx = 64 + s * 11
    disc(cx, 36, 10, 8, PAPER)
    ring(cx, 36, 10, 8, INK, 2)
    ring(cx, 36, 7, 5, INK, 1)
    # glint
    line(cx - 5, 35, cx - 3, 33, INK, 1)
    # the eye behind the lens
    fill_poly([(cx - 2, 35), (cx + 2, 35), (cx + 2, 39), (cx - 2, 39)], INK)
# bridge over the nose
fill_poly([(62, 33), (66, 33), (66, 38), (62, 38)], PAPER)
line(62, 34, 66, 34, INK, 1)

# ---------------------------------------------------------------- oxygen mask
mask = [(64, 41), (59, 43), (55, 50), (55, 57), (64, 62), (73, 57), (73, 50), (69, 43)]
fill_poly(spline(mask + [mask[0]]))
curve(mask + [mask[0]])
# valve with slats
fill_poly([(60, 51), (68, 51), (68, 58), (60, 58)], PAPER)
path([(60, 51), (67, 51), (67, 58), (60, 58)], INK, 1, closed=True)
line(62, 53, 65, 53, INK, 1)
line(62, 55, 65, 55, INK, 1)
# straps to the ear cups
line(55, 47, 45, 46)
line(73, 47, 83, 46)
# corrugated hose down into the jacket
hose = spline([(64, 62), (64, 68), (62, 76), (60, 86)])
for (x, y) in hose:
    for d in range(-2, 3):
        put(x + d, y, PAPER)
path([(x - 3, y) for (x, y) in hose], INK, 1)
path([(x + 3, y) for (x, y) in hose], INK, 1)
for (x, y) in hose[2::3]:
    line(x - 2, y, x + 2, y, INK, 1)

# ---------------------------------------------------------------- canopy frame
# the windscreen struts stand between us and the pilot, closing in at the top
def strut(a, b, c, d, rivets=()):
    fill_poly([a, b, d, c], PAPER)
    line(*a, *b)
    line(*c, *d)
    # a rivet in the middle of the band on each of the given rows
    for y in rivets:
        xa = a[0] + (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1])
        xc = c[0] + (d[0] - c[0]) * (y - c[1]) / (d[1] - c[1])
        lo = hi = int((xa + xc) / 2) + 1
        while img[y][lo - 1] == PAPER:
            lo -= 1
        while img[y][hi + 1] == PAPER:
            hi += 1
        # an even run has two middles: take the one nearer the pilot
        put((lo + hi + (1 if xa < W / 2 else 0)) // 2, y)


strut((0, 24), (9, 0), (0, 32), (13, 0))
strut((127, 24), (118, 0), (127, 32), (114, 0))
strut((0, 78), (22, 0), (8, 84), (30, 0), range(72, 0, -11))
strut((127, 78), (105, 0), (119, 84), (97, 0), range(72, 0, -11))

# ---------------------------------------------------------------- dashboard
fill_poly([(0, 86), (127, 86), (127, 96), (0, 96)])
line(0, 86, 127, 86)
for gx in (14, 30, 98, 114):
    ring(gx + 0.5, 92.5, 4, 4, INK, 1)
    line(gx, 92, gx - 2, 90, INK, 1)
# a row of switches in the middle
for sx in range(44, 85, 8):
    fill_poly([(sx, 91), (sx + 3, 91), (sx + 3, 94), (sx, 94)], INK)
    line(sx + 1, 89, sx + 1, 90, INK, 1)

# ---------------------------------------------------------------- output
print("// start-up picture: a pilot in a padded flight helmet among the")
print("// struts of the cockpit; black lines on a white ground")
print("picture intro width %d height %d" % (W, H))
for row in img:
    print(''.join('#' if v else '.' for v in row))
