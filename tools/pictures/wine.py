#!/usr/bin/env python3
"""Draws the won-level picture: the captain, smiling, looks across at the moon.

Writes the text-art file to standard output.
"""
from canvas import (INK, PAPER, curve, disc, emit, fill_poly, ground, line, put, ring, spline)

ground(INK)  # black space


def stamp(x0, y0, rows):
    # hand-drawn patch: '.' ink, '#' paper, anything else leaves the pixel
    for j, r in enumerate(rows):
        for i, c in enumerate(r):
            if c == '.':
                put(x0 + i, y0 + j, INK)
            elif c == '#':
                put(x0 + i, y0 + j, PAPER)


# ---------------------------------------------------------------- moon
MX, MY, MR = 24, 30, 19
disc(MX, MY, MR, MR, PAPER)
# craters: a rim, and a shadow inside it on the side away from the light
for cx, cy, r in ((17, 23, 5.5), (31, 38, 4.5), (29, 20, 3), (13, 37, 3), (36, 28, 2), (22, 44, 2)):
    ring(cx, cy, r, r, INK, 1)
    if r > 2.5:
        ring(cx, cy, r - 1, r - 1, INK, 1, where=lambda x, y, cx=cx, cy=cy: x + 0.5 < cx - 1 and y + 0.5 < cy + 1)

# ---------------------------------------------------------------- stars
def star(x, y, big=False):
    put(x, y, PAPER)
    if big:
        for d in (1, 2):
            put(x - d, y, PAPER)
            put(x + d, y, PAPER)
            put(x, y - d, PAPER)
            put(x, y + d, PAPER)

for x, y in ((4, 4), (50, 10), (6, 66), (38, 84), (46, 58), (16, 90), (44, 3), (28, 62)):
    star(x, y)
for x, y in ((56, 2), (10, 56), (36, 72)):
    star(x, y, True)

# ---------------------------------------------------------------- captain
# silhouette, facing left: cap, forehead, nose, grin, chin, throat, then the
# back of the head and the shoulder of the white uniform
outline = [(127, 95), (127, 80), (114, 76), (108, 68), (112, 62), (118, 52), (120, 40), (118, 31),
           (121, 24), (122, 16), (118, 9), (104, 6), (86, 3), (70, 1), (61, 3), (57, 9), (58, 16), (62, 22), (63, 30),
           (54, 32), (46, 34), (46, 36), (54, 37), (63, 37),
           (61, 40), (60, 42), (62, 45), (61, 48), (55, 53), (50, 57), (50, 59), (53, 60), (57, 60),
           (58, 62), (55, 63), (55, 66), (57, 70), (58, 72), (55, 75), (54, 78), (57, 82), (64, 84),
           (67, 88), (69, 95)]
fill_poly(spline(outline, 6), PAPER)

# hair under the cap: a sideburn in front of the ear, cropped at the nape;
# a white rim keeps the back of the head against the dark sky
hair = [(80, 31), (116, 31), (117, 40), (115, 52), (108, 60), (100, 60), (94, 58), (88, 56), (84, 54), (82, 44)]
fill_poly(spline(hair + [hair[0]], 6), INK)

# crown: its lower edge overhangs the band
curve([(58, 16), (64, 19), (90, 20), (121, 19)], INK, 2)
# cap band with the braid cord and its button
curve([(63, 30), (80, 31), (118, 31)], INK, 2)
line(64, 25, 121, 25, INK, 1)
ring(66.5, 25.5, 2, 2, INK, 1)
# edge of the peak
curve([(62, 33), (54, 34), (48, 35)], INK, 1)
# badge on the crown front: a star
stamp(62, 7, [
    "    .    ",
    "   ...   ",
    ".........",
    " ....... ",
    "  .....  ",
    " ... ... ",
    " ..   .. ",
])
# piping round the top of the crown
curve([(62, 5), (72, 4), (88, 6), (104, 9), (116, 12)], INK, 1)

# ear
disc(92, 49, 5.5, 8.5, PAPER)
ring(92, 49, 5.5, 8.5, INK, 2)
curve([(93, 44), (90, 46), (90, 51), (92, 53)], INK, 1)

# raised brow, wide eye turned up to the moon, a laughing crease
curve([(62, 39), (66, 37), (71, 37), (75, 39)], INK, 2)
curve([(64, 43), (68, 41), (73, 43)], INK, 2)
fill_poly([(64, 43), (67, 43), (67, 46), (64, 46)], INK)
curve([(65, 47), (69, 47), (73, 45)], INK, 1)
line(75, 46, 77, 47, INK, 1)
# smile fold from the nose wing round the mouth
curve([(59, 56), (62, 58), (64, 62)], INK, 1)
# nostril
curve([(54, 57), (57, 56), (58, 59)], INK, 1)
# open laughing mouth, the upper teeth showing
mouth = [(55, 63), (60, 63), (64, 62), (63, 66), (59, 69), (56, 69)]
fill_poly(spline(mouth + [mouth[0]], 6), INK)
line(56, 64, 61, 64, PAPER, 1)
line(56, 65, 59, 65, PAPER, 1)
# jaw line to the ear
curve([(62, 83), (72, 79), (82, 72), (88, 62)], INK, 2)
# back of the neck
curve([(108, 66), (108, 72), (112, 78)], INK, 1)

# white uniform: standing collar and a shoulder board with its stripes
curve([(68, 88), (76, 84), (92, 81), (108, 78), (114, 79)], INK, 2)
curve([(69, 92), (78, 88), (94, 85), (108, 83), (116, 84)], INK, 2)
board = [(100, 95), (104, 88), (127, 84), (127, 95)]
fill_poly(board, INK)
for x in (112, 117, 122):
    line(x, 88, x - 1, 95, PAPER, 1)

# ---------------------------------------------------------------- output
emit("wine", ['won-level picture: at the left the moon among the stars, at the', 'right the captain in his peaked cap looking at it'])
