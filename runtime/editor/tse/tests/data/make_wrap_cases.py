#!/usr/bin/env python3
# Writes wrap_cases.txt: random paragraphs of single-spaced words of 1 to W
# letters, and the lines textwrap makes of them at width W (10 to 77), the
# outside reference for the text section editor's word wrap.
#   python3 make_wrap_cases.py [SEED] > wrap_cases.txt
import random
import sys
import textwrap

seed = int(sys.argv[1]) if len(sys.argv) > 1 else 20261218
rnd = random.Random(seed)
print(f"# seed {seed}")
for width in range(10, 78):
    words = []
    total = 0
    while total < 4 * width + 40:
        n = rnd.randint(1, width)
        w = "".join(rnd.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(n))
        words.append(w)
        total += n + 1
    text = " ".join(words)
    print(f"W {width}")
    print(f"T {text}")
    for line in textwrap.wrap(text, width, break_on_hyphens=False):
        print(f"L {line}")
