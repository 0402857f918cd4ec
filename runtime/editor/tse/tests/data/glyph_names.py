#!/usr/bin/env python3
"""Checks the 40 line-drawing entries of the text display's glyph table,
given as 40 hexadecimal bytes, against the Unicode names of the code page 437
box glyphs at (byte + 0x80): the first 11 light lines only, the next 18 mixed
single and double lines, the last 11 double lines only, each double shape
with the directions of the single shape in its place. Prints "ok" or the
entries that do not match."""
import sys
import unicodedata

DIRS = {"RIGHT": 1, "LEFT": 2, "DOWN": 4, "UP": 8, "HORIZONTAL": 3, "VERTICAL": 12}

def parse(b):
    name = unicodedata.name(bytes([b + 0x80]).decode("cp437"))
    if not name.startswith("BOX DRAWINGS "):
        return name, None, set()
    words = name.removeprefix("BOX DRAWINGS ").split()
    kinds, bits = set(), 0
    for w in words:
        if w in ("LIGHT", "SINGLE"):
            kinds.add("single")
        elif w == "DOUBLE":
            kinds.add("double")
        elif w in DIRS:
            bits |= DIRS[w]
    return name, bits, kinds

entries = [int(x, 16) for x in sys.argv[1:]]
bad = []
if len(entries) != 40:
    bad.append("expected 40 entries, got %d" % len(entries))
else:
    parsed = [parse(b) for b in entries]
    for i, (name, bits, kinds) in enumerate(parsed):
        want = {"single"} if i < 11 else {"double"} if i >= 29 else {"single", "double"}
        if bits is None or kinds != want:
            bad.append("entry %d (0x%02X): %s" % (32 + i, entries[i], name))
    for i in range(11):
        if parsed[i][1] != parsed[29 + i][1]:
            bad.append("entries %d and %d differ in direction" % (32 + i, 61 + i))
print("ok" if not bad else "\n".join(bad))
