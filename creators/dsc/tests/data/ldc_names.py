#!/usr/bin/env python3
"""Prints, for the characters '3' to 'Z', the line-drawing set that the
Unicode name of the code page 437 box glyph at (character + 0x80) gives:
bits 1 right, 2 left, 4 down, 8 up for single lines, times 0x100 for double
lines. One hexadecimal set per line."""
import unicodedata

DIRS = {"RIGHT": 1, "LEFT": 2, "DOWN": 4, "UP": 8, "HORIZONTAL": 3, "VERTICAL": 12}

def line_set(name):
    words = name.removeprefix("BOX DRAWINGS ").split()
    weight = None
    if words[0] in ("LIGHT", "DOUBLE"):
        weight = words.pop(0)
    total = 0
    for part in " ".join(words).split(" AND "):
        own = weight
        bits = 0
        for w in part.split():
            if w in ("SINGLE", "LIGHT", "DOUBLE"):
                own = w
            else:
                bits |= DIRS[w]
        total |= bits << 8 if own == "DOUBLE" else bits
    return total

for ch in range(ord("3"), ord("Z") + 1):
    print("%04x" % line_set(unicodedata.name(bytes([ch + 0x80]).decode("cp437"))))
