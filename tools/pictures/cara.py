#!/usr/bin/env python3
"""Draws the pilot's five faces and prints them as assets/cara.art.

Every face is the same helmeted head with its own eyes and mouth stamped
on, so the pilot stays recognisably one person from mood to mood.
"""

W, H = 40, 19

# The head, drawn once: a flight helmet lit from the right, its left side
# in shadow, an ear piece on each side, the face open in the middle.
HEAD = [
    ".............##############.............",
    ".........#####......###########.........",
    ".......###..................#####.......",
    ".....###.....##############....####.....",
    "....##....####################..####....",
    "...##....######################..####...",
    "...#....########################.####...",
    "..##.#..########################.##.##..",
    "..#.#.#.########################.#.#.#..",
    "..#.#.#.########################.#.#.#..",
    "..#.#.#.########################.#.#.#..",
    "..#.#.#.########################.#.#.#..",
    "..##.#..########################.##.##..",
    "...#....########################.####...",
    "...#....########################.####...",
    "...##....######################..####...",
    "....##...######################.####....",
    ".....##...####################..###.....",
    "......###...################...###......",
]

# Features, stamped over the face: '#' inks a black pixel, 'o' keeps or
# restores a white one, '.' leaves the head as it is.
SPIRAL = [
    "#######",
    "......#",
    "#####.#",
    "#...#.#",
    "#.###.#",
    "#.....#",
    "#######",
]
SMILE = [
    "#..........#",
    ".#........#.",
    "..########..",
]
HAPPY_EYE = [
    "..###..",
    ".#...#.",
    "#.....#",
]
GRIN = [
    "##############",
    ".############.",
    "..##########..",
    "....######....",
]
BROW = ["#####"]
OPEN_EYE = [  # the glint sits on the lit side
    ".##.",
    "##o#",
    "####",
    "####",
    ".##.",
]
NOSE = ["##"]
CALM_SMILE = [
    "#........#",
    ".########.",
]
LIDDED_EYE = [
    "#######",
    ".#####.",
    "..###..",
]
FROWN = [
    "..######..",
    ".#......#.",
    "#........#",
]
CROSS_EYE = [
    "#....#",
    ".#..#.",
    "..##..",
    "..##..",
    ".#..#.",
    "#....#",
]
WAVY = [
    ".##...##...##.",
    "#..#.#..#.#..#",
]

# (comment, [(stamp, x, y), ...]) per face, in the order the cockpit
# indexes them
FACES = [
    ("face 0: spiral eyes, smile",
     [(SPIRAL, 10, 5), (SPIRAL, 23, 5), (SMILE, 14, 13)]),
    ("face 1: eyes closed in happy arcs, broad smile",
     [(HAPPY_EYE, 10, 7), (HAPPY_EYE, 23, 7), (GRIN, 13, 12)]),
    ("face 2: open eyes under brows, small nose, calm smile",
     [(BROW, 11, 4), (BROW, 24, 4), (OPEN_EYE, 12, 6), (OPEN_EYE, 24, 6),
      (NOSE, 19, 11), (CALM_SMILE, 15, 14)]),
    ("face 3: heavy-lidded eyes, frown",
     [(LIDDED_EYE, 10, 7), (LIDDED_EYE, 23, 7), (FROWN, 15, 14)]),
    ("face 4: crossed-out eyes, wavy mouth",
     [(CROSS_EYE, 11, 5), (CROSS_EYE, 23, 5), (WAVY, 13, 14)]),
]


def face(stamps):
    rows = [list(r) for r in HEAD]
    for pattern, x0, y0 in stamps:
        for dy, line in enumerate(pattern):
            for dx, ch in enumerate(line):
                if ch == "#":
                    rows[y0 + dy][x0 + dx] = "."
                elif ch == "o":
                    rows[y0 + dy][x0 + dx] = "#"
    return ["".join(r) for r in rows]


assert len(HEAD) == H and all(len(r) == W for r in HEAD)
print("// the pilot's face in five moods, 19 rows each")
print("picture cara width %d height %d" % (W, H * len(FACES)))
for comment, stamps in FACES:
    print("// " + comment)
    for row in face(stamps):
        print(row)
