"""Pen and shapes for the pictures drawn by program.

The picture is a W x H grid of INK (0, black) and PAPER (1, white) in `img`,
which the drawing script starts with `ground` and writes out with `emit`.
"""
W, H = 128, 96
INK, PAPER = 0, 1
img = [[PAPER] * W for _ in range(H)]


def ground(v):
    for row in img:
        row[:] = [v] * W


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


def emit(name, comments):
    for comment in comments:
        print("// " + comment)
    print("picture %s width %d height %d" % (name, W, H))
    for row in img:
        print(''.join('#' if v else '.' for v in row))
