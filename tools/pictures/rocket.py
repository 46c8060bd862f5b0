#!/usr/bin/env python3
"""Draws the title-screen rocket and prints it as assets/rocket.art.

The ship is built from shapes sampled at pixel centres (hull profile, fins,
porthole, flame); the few pixels that shapes cannot place cleanly are set by
hand at the end.
"""

W, H = 72, 24
CY = 12.0  # hull axis lies between rows 11 and 12

px = [[False] * W for _ in range(H)]


def put(x, y, v=True):
    if 0 <= x < W and 0 <= y < H:
        px[y][x] = v


def hull_half(x):
    """Half height of the hull at column centre x (0 = no hull)."""
    if 10 <= x < 14:  # bell nozzle, widest at its mouth
        return 2.0 + (14 - x) * 0.35
    if 14 <= x < 22:  # tail end of the body, rounding off
        t = (22 - x) / 8
        return 5.0 * (1 - 0.35 * t * t)
    if 22 <= x < 52:  # body
        return 5.0
    if 52 <= x < 72:  # pointed nose cone
        t = (x - 52) / 20
        return 5.0 * (1 - t ** 2.2)
    return 0.0


def inside_poly(x, y, pts):
    n, c = len(pts), False
    for i in range(n):
        x1, y1 = pts[i]
        x2, y2 = pts[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            c = not c
    return c


def fill(test):
    for y in range(H):
        for x in range(W):
            if test(x + 0.5, y + 0.5):
                put(x, y)


def clear(test):
    for y in range(H):
        for x in range(W):
            if test(x + 0.5, y + 0.5):
                put(x, y, False)


def top_fin(x, y):
    """Swept fin above the hull, its tip trailing behind the tail."""
    if not 0 <= y < 7.5:
        return False
    d = (7.0 - y) / 7.0  # 0 at the hull top, 1 at the fin tip
    lead = 37 - 25 * d ** 1.1
    trail = 19 - 12 * d
    return trail <= x < lead


# hull
fill(lambda x, y: abs(y - CY) < hull_half(x))
# fins, top and bottom
fill(lambda x, y: top_fin(x, y) or top_fin(x, 2 * CY - y))

# the hull's outline runs on through the fin roots, so the fins read as
# plates set on a round body rather than as one arrow head
clear(lambda x, y: 14 <= x < 36 and (6 <= y < 7 or 17 <= y < 18))

# seams: nozzle, tail band, nose cone
clear(lambda x, y: 13 <= x < 14 and abs(y - CY) < 4)
clear(lambda x, y: 51 <= x < 52 and abs(y - CY) < 4.6)

# exhaust flame, ragged at its tail, one column clear of the nozzle
FLAME = [
    "....#####.",
    ".########.",
    "...######.",
    "#########.",
    "..#######.",
    ".....####.",
]
for r, line in enumerate(FLAME):
    for c, ch in enumerate(line):
        if ch == "#":
            put(c, 9 + r)

# porthole, with a glint on its glass
clear(lambda x, y: (x - 40) ** 2 + (y - CY) ** 2 < 3.0 ** 2)
put(38, 10)


print("// title-screen rocket: white ship on black, nose to the right")
print("picture rocket width %d height %d" % (W, H))
for row in px:
    print("".join("#" if v else "." for v in row))
