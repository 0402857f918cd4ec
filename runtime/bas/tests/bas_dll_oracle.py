#!/usr/bin/env python3
"""Random doubles and floats echoed through the call builder's test library
by a VEQ-Basic graph program (basrun), against Python's '%+.*f' with the
decimals that show 15 (double) or 6 (float) significant digits, trailing
zeros and a trailing '.' removed. The seed is printed; --seed repeats a run.
"""
import argparse
import math
import os
import random
import struct
import subprocess
import sys
import tempfile


def fixed(value, digits):
    e = 0 if value == 0 else math.floor(math.log10(abs(value)))
    decimals = max(0, digits - e - 1)
    text = "%+.*f" % (decimals, value)
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return text


def f32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def decl(name, entry, ret, params, lib):
    s = "<7>\n<0>\n<201>%s\n<203>%s\n<202>%s\n<207>cdecl\n<204>\n<401>%s\n<400>ByVal\n</204>\n<208>\n" % (
        name, lib, entry, ret)
    for p in params:
        s += "<1>\n<302>%s\n<301>ByVal\n<304>in\n</1>\n" % p
    return s + "</208>\n</0>\n</7>\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--basrun", required=True)
    ap.add_argument("--dcotest", required=True)
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--count", type=int, default=200)
    args = ap.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    print("seed", seed)
    rng = random.Random(seed)
    cases = []
    for i in range(args.count):
        scale = 10 ** rng.randint(-6, 9)
        d = rng.uniform(-1, 1) * scale
        f = f32(rng.uniform(-1, 1) * scale)
        dtext = "%.17g" % d if "e" not in "%.17g" % d else "%.25f" % d
        ftext = "%.25f" % f
        cases.append((dtext, float(dtext), ftext, f))
    text = "<1024 A>\n" + decl("echo", "t_cds", "double", ["char", "double", "short"], args.dcotest)
    text += decl("twice", "t_float", "float", ["float", "double", "char"], args.dcotest)
    text += "<4>\n<0>\n<100 b>\n"
    for i, (dt, _, ft, _) in enumerate(cases):
        text += 'd%d = echo("", "%s", 0)\nf%d = twice("%s", 0, "")\n' % (i, dt, i, ft)
    text += "</0>\n</4>\n</1024>\n"
    with tempfile.TemporaryDirectory(dir=os.environ.get("VEQ_RUNDIR")) as work:
        path = os.path.join(work, "echo.txt")
        with open(path, "w") as out:
            out.write(text)
        got = subprocess.run([args.basrun, "-run", "echo.txt"], cwd=work, capture_output=True, text=True,
                             env=dict(os.environ, TMPDIR=work), timeout=120)
    items = {}
    for line in got.stdout.splitlines():
        if line.startswith("  ") and " = " in line:
            k, v = line.strip().split(" = ", 1)
            items[k] = v
    failed = 0
    for i, (dt, d, ft, f) in enumerate(cases):
        for key, expect in (("d%d" % i, fixed(d, 15)), ("f%d" % i, fixed(f32(f * 2), 6))):
            if items.get(key) != expect:
                failed += 1
                if failed <= 10:
                    print("%s: %s gave %r, Python %r" % (key, dt if key[0] == "d" else ft, items.get(key), expect))
    print("%d of %d values as Python formats them" % (2 * len(cases) - failed, 2 * len(cases)))
    if not items:
        print(got.stdout, got.stderr)
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
