#!/usr/bin/env python3
"""Builds libuibitmap.res, the resource file of UIBITMAP, from the pictures
in pictures/*.pic (see draw_pictures.py for their form).

    make_res.py PICTURE_DIR OUTPUT

Each picture becomes a bitmap resource (type 2) under its id, a complete
bitmap file image: "BM", u32 header size (26 for the 1.x form, 78 for the
2.x form), i16 hot spot x, i16 hot spot y, u32 offset of the bits; then
form A (32 x 32) and form B (32 x 31): a 12-byte info header (u32 12, u16
width, u16 height, u16 planes 1, u16 bits 4) and 16 palette entries of 3
bytes (blue, green, red), bits from offset 74; form C (32 x 32): a 64-byte
info header (u32 64, u32 width, u32 height, u16 planes 1, u16 bits 4, the
rest 0) and 16 palette entries of 4 bytes, bits from offset 142. The bits
are rows from the bottom up, 16 bytes a row, two pixels a byte (the left
one in the high half). All numbers little-endian.

Resource file: "VRES", u16 version 1, u16 entry count, then per entry u16
type, u16 id, u32 length and the bytes."""
import glob
import os
import struct
import sys

# The 16 standard colours (red, green, blue), entries 0 to 15.
STANDARD = [(0, 0, 0), (0, 0, 128), (0, 128, 0), (0, 128, 128), (128, 0, 0), (128, 0, 128),
            (128, 128, 0), (128, 128, 128), (204, 204, 204), (0, 0, 255), (0, 255, 0),
            (0, 255, 255), (255, 0, 0), (255, 0, 255), (255, 255, 0), (255, 255, 255)]


def variant(name):
    """The palettes of the eight pictures that vary the standard one."""
    p = list(STANDARD)
    if name == "std":
        return p
    if name == "warm":
        p[8] = (208, 200, 192)
    elif name == "cool":
        p[8] = (192, 200, 212)
    elif name == "soft":
        p[8] = (192, 192, 192)
        p[7] = (120, 120, 120)
    elif name == "deep":
        p[1] = (0, 0, 112)
        p[8] = (198, 198, 198)
    elif name == "bright":
        p[6] = (160, 160, 0)
        p[8] = (212, 212, 212)
    else:
        raise SystemExit("unknown palette %r" % name)
    return p


def bitmap(form, hx, hy, palette, rows):
    height = len(rows)
    bits = b""
    for row in reversed(rows):
        bits += bytes(int(row[i], 16) << 4 | int(row[i + 1], 16) for i in range(0, 32, 2))
    if form in "AB":
        info = struct.pack("<IHHHH", 12, 32, height, 1, 4)
        table = b"".join(struct.pack("<BBB", b, g, r) for r, g, b in palette)
        size = 26
    else:
        info = struct.pack("<IIIHH", 64, 32, height, 1, 4) + bytes(64 - 16)
        table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
        size = 78
    offset = 14 + len(info) + len(table)
    return b"BM" + struct.pack("<Ihhi", size, hx, hy, offset) + info + table + bits


def main():
    src, out = sys.argv[1], sys.argv[2]
    entries = []
    for path in sorted(glob.glob(os.path.join(src, "*.pic"))):
        with open(path) as f:
            lines = f.read().split()
        rid, form, hx, hy, pal = lines[0], lines[1], int(lines[2]), int(lines[3]), lines[4]
        rows = lines[5:]
        want = 31 if form == "B" else 32
        if len(rows) != want or any(len(r) != 32 for r in rows):
            raise SystemExit("%s: %d rows of 32 expected" % (path, want))
        entries.append((int(rid), bitmap(form, hx, hy, variant(pal), rows)))
    entries.sort()
    res = b"VRES" + struct.pack("<HH", 1, len(entries))
    for rid, data in entries:
        res += struct.pack("<HHI", 2, rid, len(data)) + data
    tmp = out + ".tmp"
    with open(tmp, "wb") as f:
        f.write(res)
    os.replace(tmp, out)


main()
