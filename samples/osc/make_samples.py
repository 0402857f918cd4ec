#!/usr/bin/env python3
"""Writes the pictures of oscdemo: picture.bmp (8 bits), picture.pcx (16
colours in 4 planes), both through netpbm, and libdemo.res, the resource
file of the library "demo" with bitmap 1 named "LOGO" in its name table
(raw data 999). Run from this folder; needs netpbm."""
import struct
import subprocess


def ppm(w, h, pixel):
    rows = bytearray()
    for y in range(h):
        for x in range(w):
            rows += bytes(pixel(x, y))
    return b"P6\n%d %d\n255\n" % (w, h) + bytes(rows)


def landscape(x, y):
    # A sky fading to the horizon, a sun, two hills.
    if (x - 70) ** 2 + (y - 16) ** 2 <= 81:
        return (255, 210, 40)
    hill1 = 40 + int(8 * ((x - 30) / 30.0) ** 2)
    hill2 = 46 + int(6 * ((x - 80) / 25.0) ** 2)
    if y >= min(hill1, hill2):
        shade = min(255, 90 + (y - 40) * 4)
        return (30, shade, 40) if y >= hill1 else (50, shade - 30, 30)
    t = y * 4
    return (min(255, 90 + t), min(255, 140 + t // 2), 230)


PALETTE16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
             (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
             (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def tiles(x, y):
    # Sixteen coloured tiles with a white grid.
    if x % 24 == 0 or y % 16 == 0:
        return (255, 255, 255)
    return PALETTE16[(x // 24) + 4 * (y // 16)]


def logo(x, y):
    # A building with columns on a blue disc.
    if (x - 23.5) ** 2 + (y - 23.5) ** 2 > 23 ** 2:
        return (255, 255, 255)
    if 10 <= y <= 14 and abs(x - 23.5) <= 2 * (y - 8):
        return (255, 255, 255)
    if 15 <= y <= 16 and 9 <= x <= 38:
        return (255, 255, 255)
    if 18 <= y <= 33 and 11 <= x <= 36 and (x - 11) % 6 < 3:
        return (255, 255, 255)
    if 35 <= y <= 37 and 8 <= x <= 39:
        return (255, 255, 255)
    return (0, 0, 128)


def convert(tool, data, out):
    with open(out, "wb") as f:
        subprocess.run(tool, input=data, stdout=f, stderr=subprocess.DEVNULL, check=True)


convert(["ppmtobmp", "-windows", "-bpp", "8"], ppm(96, 64, landscape), "picture.bmp")
convert(["ppmtopcx"], ppm(96, 64, tiles), "picture.pcx")
convert(["ppmtobmp", "-windows", "-bpp", "4"], ppm(48, 48, logo), "logo.tmp")
with open("logo.tmp", "rb") as f:
    bmp = f.read()
subprocess.run(["rm", "logo.tmp"], check=True)
names = struct.pack("<H", 1) + b"LOGO\0"
entries = [(2, 1, bmp), (9, 999, names)]
res = b"VRES" + struct.pack("<HH", 1, len(entries))
for typ, rid, data in entries:
    res += struct.pack("<HHI", typ, rid, len(data)) + data
with open("libdemo.res", "wb") as f:
    f.write(res)
