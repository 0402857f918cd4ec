#!/usr/bin/env python3
"""Writes libdocread.res: DOCREAD's string table, one string resource
(type 5) per code, its id the code, its bytes the text in code page 850.

usage: make_res.py <strings.txt> <out.res>
strings.txt: one "<code> <text>" line per string (UTF-8)."""
import struct
import sys


def main():
    src, out = sys.argv[1], sys.argv[2]
    entries = []
    with open(src, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            code, _, text = line.partition(" ")
            entries.append((int(code), text.encode("cp850")))
    data = bytearray(b"VRES" + struct.pack("<HH", 1, len(entries)))
    for code, text in entries:
        data += struct.pack("<HHI", 5, code, len(text)) + text
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
