#!/usr/bin/env python3
"""Draws the start-up picture: a pilot in a padded helmet among the cockpit struts.

Writes the text-art file to standard output. Black lines on a white ground.
"""
from canvas import (INK, PAPER, W, curve, disc, emit, fill_poly, ground, img, line, path, put,
                    ring, spline)

ground(PAPER)  # black lines on a white ground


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
emit("intro", ['start-up picture: a pilot in a padded flight helmet among the', 'struts of the cockpit; black lines on a white ground'])
