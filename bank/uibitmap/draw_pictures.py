#!/usr/bin/env python3
"""Draws the 89 pictures of UIBITMAP into pictures/<id>.pic (run once from
this folder; the files are kept in the tree and make_res.py builds the
resource file from them).

A .pic file is text: a line "id form hotx hoty palette" (form A, B or C;
palette "std" or the name of a variant in make_res.py), then one line per
row from the top, each character a hexadecimal palette index (0-f)."""
import math

# Palette indexes (the 16 standard colours).
K, DB, DG, DC, DR, DM, BR, GY, LG, BL, GR, CY, RD, MG, YE, WH = range(16)

HOT16 = [5, 15, 20, 25, 98, 99, 110, 115, 120, 150, 157, 170, 175, 180, 185, 190, 200, 210, 215, 220,
         222, 223, 224, 225, 230, 245, 250, 300, 305, 310, 311, 312, 325, 330, 350, 355, 360, 365, 370,
         375, 400, 405, 410, 415, 420, 430, 435, 440, 460, 475, 478, 481, 500, 505, 510, 515, 527, 550,
         555, 560, 650, 655, 700, 710, 1551, 1552, 1553, 1554, 1555, 1556, 1571, 1572, 1573, 1574, 1575]
HOT32 = [10]
HOT0_A = [100, 105, 160, 525, 526, 600, 605]
HOT0_B = [155, 235, 315, 450, 455]
HOT0_C = [520]
VARIANT = {10: "warm", 100: "cool", 155: "soft", 235: "soft", 315: "soft", 450: "deep", 455: "deep",
           520: "bright"}


class Canvas:
    def __init__(self, w=32, h=32, back=LG):
        self.w, self.h = w, h
        self.p = [[back] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.p[y][x] = c

    def rect(self, x0, y0, x1, y1, c, fill=True):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if fill or x in (x0, x1) or y in (y0, y1):
                    self.set(x, y, c)

    def disc(self, cx, cy, r, c, ring=None):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x - cx, y - cy)
                if d <= r:
                    self.set(x, y, c)
                if ring is not None and r - 1 < d <= r:
                    self.set(x, y, ring)

    def line(self, x0, y0, x1, y1, c, t=1):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            x = round(x0 + (x1 - x0) * i / n)
            y = round(y0 + (y1 - y0) * i / n)
            for dx in range(t):
                for dy in range(t):
                    self.set(x + dx, y + dy, c)

    def tri(self, pts, c):
        (ax, ay), (bx, by), (cx, cy) = pts
        for y in range(self.h):
            for x in range(self.w):
                d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
                d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy)
                d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay)
                neg = d1 < 0 or d2 < 0 or d3 < 0
                pos = d1 > 0 or d2 > 0 or d3 > 0
                if not (neg and pos):
                    self.set(x, y, c)


def document(c, a):
    c.rect(7, 3, 24, 28, WH)
    c.rect(7, 3, 24, 28, K, fill=False)
    for y in range(8, 26, 4):
        c.line(10, y, 21, y, a)


def folder(c, a):
    c.rect(4, 9, 14, 12, a)
    c.rect(4, 12, 27, 26, a)
    c.rect(4, 12, 27, 26, K, fill=False)


def arrow(c, a, d):
    pts = {"r": [(27, 16), (16, 5), (16, 27)], "l": [(4, 16), (15, 5), (15, 27)],
           "u": [(16, 4), (5, 15), (27, 15)], "d": [(16, 27), (5, 16), (27, 16)]}[d]
    c.tri(pts, a)
    if d in "rl":
        x0, x1 = (5, 16) if d == "r" else (15, 26)
        c.rect(x0, 12, x1, 20, a)
    else:
        y0, y1 = (15, 26) if d == "u" else (5, 16)
        c.rect(12, y0, 20, y1, a)


def check(c, a):
    c.line(5, 16, 12, 24, a, 3)
    c.line(12, 24, 26, 7, a, 3)


def cross(c, a):
    c.line(6, 6, 25, 25, a, 3)
    c.line(25, 6, 6, 25, a, 3)


def coin(c, a):
    c.disc(15.5, 15.5, 12, YE, ring=BR)
    c.rect(14, 8, 17, 23, a)


def printer(c, a):
    c.rect(9, 4, 22, 12, WH)
    c.rect(9, 4, 22, 12, K, fill=False)
    c.rect(4, 12, 27, 23, GY)
    c.rect(4, 12, 27, 23, K, fill=False)
    c.rect(8, 20, 23, 28, WH)
    c.set(24, 15, a)
    c.set(25, 15, a)


def disk(c, a):
    c.rect(5, 5, 26, 26, a)
    c.rect(9, 5, 22, 12, WH)
    c.rect(9, 18, 22, 26, GY)


def magnifier(c, a):
    c.disc(13, 13, 8, WH, ring=K)
    c.line(19, 19, 27, 27, a, 3)


def key(c, a):
    c.disc(9, 16, 6, a, ring=K)
    c.disc(9, 16, 2, LG)
    c.rect(14, 15, 28, 17, a)
    c.rect(24, 17, 25, 21, a)


def person(c, a):
    c.disc(16, 9, 5, YE, ring=K)
    c.rect(8, 16, 23, 28, a)


def clock(c, a):
    c.disc(15.5, 15.5, 13, WH, ring=K)
    c.line(16, 16, 16, 6, a, 2)
    c.line(16, 16, 23, 19, K, 2)


def bank(c, a):
    c.tri([(16, 3), (3, 11), (28, 11)], a)
    for x in (6, 11, 16, 21, 26):
        c.rect(x - 1, 13, x, 24, WH)
    c.rect(3, 25, 28, 28, a)


def card(c, a):
    c.rect(3, 8, 28, 24, a)
    c.rect(3, 11, 28, 13, K)
    c.rect(6, 18, 12, 21, YE)


def envelope(c, a):
    c.rect(3, 8, 28, 24, WH)
    c.rect(3, 8, 28, 24, K, fill=False)
    c.line(3, 8, 16, 17, a)
    c.line(28, 8, 16, 17, a)


def phone(c, a):
    c.rect(5, 6, 26, 11, a)
    c.rect(10, 11, 21, 26, a)
    c.rect(13, 14, 18, 22, WH)


def sign(c, a, ch):
    c.disc(15.5, 15.5, 13, a, ring=K)
    if ch == "!":
        c.rect(14, 6, 17, 19, WH)
        c.rect(14, 22, 17, 25, WH)
    elif ch == "?":
        c.rect(11, 6, 20, 8, WH)
        c.rect(18, 8, 20, 14, WH)
        c.rect(14, 14, 19, 16, WH)
        c.rect(14, 16, 16, 19, WH)
        c.rect(14, 22, 16, 25, WH)
    else:
        c.rect(7, 14, 24, 17, WH)


def cash(c, a):
    for i, y in enumerate((8, 13, 18)):
        c.rect(4 + i * 2, y, 25 + i * 2, y + 8, a)
        c.rect(4 + i * 2, y, 25 + i * 2, y + 8, K, fill=False)
        c.disc(15 + i * 2, y + 4, 2, WH)


MOTIFS = [document, folder, lambda c, a: arrow(c, a, "r"), lambda c, a: arrow(c, a, "l"),
          lambda c, a: arrow(c, a, "u"), lambda c, a: arrow(c, a, "d"), check, cross, coin, printer,
          disk, magnifier, key, person, clock, bank, card, envelope, phone,
          lambda c, a: sign(c, a, "!"), lambda c, a: sign(c, a, "?"), lambda c, a: sign(c, a, "-"), cash]
ACCENTS = [DB, RD, DG, BL, DR, DM, DC, BR, GR, MG, CY]


def picture(rid, index, rows):
    c = Canvas(32, rows)
    MOTIFS[index % len(MOTIFS)](c, ACCENTS[(index // len(MOTIFS) + index) % len(ACCENTS)])
    return c


def main():
    ids = ([(i, "A", 16, 16) for i in HOT16] + [(i, "A", 32, 32) for i in HOT32] +
           [(i, "A", 0, 0) for i in HOT0_A] + [(i, "B", 0, 0) for i in HOT0_B] +
           [(i, "C", 0, 0) for i in HOT0_C])
    ids.sort()
    for n, (rid, form, hx, hy) in enumerate(ids):
        c = picture(rid, n, 31 if form == "B" else 32)
        with open("pictures/%d.pic" % rid, "w") as f:
            f.write("%d %s %d %d %s\n" % (rid, form, hx, hy, VARIANT.get(rid, "std")))
            for row in c.p:
                f.write("".join("%x" % v for v in row) + "\n")


main()
