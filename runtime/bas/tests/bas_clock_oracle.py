#!/usr/bin/env python3
"""Differential test of the VEQ-Basic clock and date operators against
Python's datetime.

tim and day: basrun runs under faketime with the clock stopped at an
instant (seconds since the epoch, FAKETIME_FMT=%s) and TZ set to a zone;
day(k) of every code and tim(1), tim(2) must equal the local date and time
Python's datetime gives for that instant in that zone, and codes without a
layout an empty text. The instants are 19 January 1998 and five past nine
in the morning in several zones, random instants from 1970 to 2099, and
random local midnights and ends of days.

dat: random formats (the six layouts and others) and random dates (valid
and invalid days and months, leap years, wrong digit counts, negative
numbers); dat(format, date) must be +1 exactly when Python's date accepts
the date read in the format's layout, two-digit years taken as 2000 + year
(which gives the leap-year rule for 00 to 99).

usage: bas_clock_oracle.py --basrun PATH [--seed N] [--instants N] [--dates N]
"""
import argparse
import datetime
import os
import random
import shutil
import subprocess
import sys
import zoneinfo

ZONES = ["UTC", "Europe/Berlin", "America/New_York", "Asia/Kolkata", "Australia/Lord_Howe",
         "Pacific/Chatham", "America/St_Johns", "Pacific/Kiritimati", "Pacific/Pago_Pago"]
# Layouts of day and dat: the fields in the order they are written; "Y"
# four-digit year, "y" two-digit year.
LAYOUTS = {1: "ymd", 2: "dmy", 3: "mdy", 11: "Ymd", 12: "dmY", 13: "mdY"}
DAY_CODES = [1, 2, 3, 11, 12, 13, 0, 4, 10, 14]
TIM_CODES = [1, 2, 0, 3]


def field_text(dt, f):
    return {"Y": "%04d" % dt.year, "y": "%02d" % (dt.year % 100), "m": "%02d" % dt.month,
            "d": "%02d" % dt.day}[f]


def day_expected(dt, code):
    layout = LAYOUTS.get(code)
    return "+" + "".join(field_text(dt, f) for f in layout) if layout else ""


def tim_expected(dt, code):
    if code == 1:
        return "+%02d%02d%02d" % (dt.hour, dt.minute, dt.second)
    if code == 2:
        return "+%02d%02d" % (dt.hour, dt.minute)
    return ""


def basrun_at(basrun, epoch, zone, exprs):
    env = dict(os.environ, TZ=zone, FAKETIME_FMT="%s")
    out = subprocess.run(["faketime", "-f", str(epoch), basrun] + exprs, env=env, capture_output=True,
                         text=True, check=False, timeout=120)
    return out.stdout.split("\n")[:len(exprs)]


def check_instant(basrun, epoch, zone, failures, literal=None):
    dt = datetime.datetime.fromtimestamp(epoch, zoneinfo.ZoneInfo(zone))
    exprs = ["day(%d)" % k for k in DAY_CODES] + ["tim(%d)" % k for k in TIM_CODES]
    want = [day_expected(dt, k) for k in DAY_CODES] + [tim_expected(dt, k) for k in TIM_CODES]
    got = basrun_at(basrun, epoch, zone, exprs)
    for e, w, g in zip(exprs, want, got):
        if literal is not None and e in literal and literal[e] != w:
            failures.append("oracle: %s at %s is %r, not %r" % (e, dt, w, literal[e]))
        if g != w:
            failures.append("%s at %d (%s, %s): basrun %r, datetime %r" % (e, epoch, zone, dt, g, w))


def date_case(rng):
    """A dat expression and whether Python's date accepts it."""
    code = rng.choice(list(LAYOUTS) + [0, 4, 10, 14, 21])
    made_for = code if code in LAYOUTS and rng.random() < 0.8 else rng.choice(list(LAYOUTS))
    layout = LAYOUTS[made_for]
    year = rng.randint(0, 99) if "y" in layout else rng.randint(1, 9999)
    if rng.random() < 0.3:
        year = rng.choice([0, 4, 96, 100] if "y" in layout else [1900, 2000, 2100, 2400, 1600, 2024, 2023])
    month = rng.randint(1, 12) if rng.random() < 0.85 else rng.choice([0, 13, 99])
    day = rng.choice([rng.randint(1, 28), 29, 30, 31, 0, 32, rng.randint(1, 31)])
    values = {"Y": "%04d" % year, "y": "%02d" % year, "m": "%02d" % month, "d": "%02d" % day}
    digits = "".join(values[f] for f in layout)
    r = rng.random()
    if r < 0.05:
        digits = digits[:-1]
    elif r < 0.1:
        digits += str(rng.randint(0, 9))
    negative = rng.random() < 0.05
    expr = "dat(%d, %s%s)" % (code, "-" if negative else "", digits)

    valid = False
    fmt = LAYOUTS.get(code)
    if fmt is not None and not negative and len(digits) == (8 if "Y" in fmt else 6):
        pos, parts = 0, {}
        for f in fmt:
            width = 4 if f == "Y" else 2
            parts[f] = int(digits[pos:pos + width])
            pos += width
        y = parts["Y"] if "Y" in parts else 2000 + parts["y"]
        # Year 0000 is a date like any other (a leap year, divisible by
        # 400); Python's dates start at year 1, so it is checked as 2000,
        # which has the same calendar.
        try:
            datetime.date(y if y >= 1 else 2000, parts["m"], parts["d"])
            valid = True
        except ValueError:
            valid = False
    return expr, "+1" if valid else "+0"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--basrun", required=True)
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--instants", type=int, default=60)
    ap.add_argument("--dates", type=int, default=3000)
    args = ap.parse_args()
    if shutil.which("faketime") is None:
        print("bas_clock_oracle: faketime is not installed (scripts/packages.txt)", file=sys.stderr)
        return 1
    seed = args.seed if args.seed is not None else random.randrange(1 << 32)
    print("bas_clock_oracle: seed %d" % seed)
    rng = random.Random(seed)
    failures = []

    # 19 January 1998, five past nine in the morning, local time.
    for zone in ["UTC", "Europe/Berlin", "America/New_York", "Asia/Kolkata"]:
        local = datetime.datetime(1998, 1, 19, 9, 5, 0, tzinfo=zoneinfo.ZoneInfo(zone))
        check_instant(args.basrun, int(local.timestamp()), zone, failures,
                      literal={"day(11)": "+19980119", "tim(2)": "+0905"})
    for _ in range(args.instants):
        zone = rng.choice(ZONES)
        if rng.random() < 0.5:
            epoch = rng.randint(0, 4102444799)  # up to the end of 2099
        else:
            d = datetime.date(1970, 1, 2) + datetime.timedelta(days=rng.randint(0, 47000))
            t = rng.choice([datetime.time(0, 0, 0), datetime.time(23, 59, 59), datetime.time(12, 0, 0)])
            epoch = int(datetime.datetime.combine(d, t, tzinfo=zoneinfo.ZoneInfo(zone)).timestamp())
        check_instant(args.basrun, epoch, zone, failures)

    cases = [date_case(rng) for _ in range(args.dates)]
    cases += [("dat(11, 20000229)", "+1"), ("dat(11, 19000229)", "+0"), ("dat(1, 000229)", "+1"),
              ("dat(11, 00000229)", "+1"), ("dat(13, 07020000)", "+1")]
    out = subprocess.run([args.basrun, "-"], input="\n".join(c[0] for c in cases) + "\n", capture_output=True,
                         text=True, check=False)
    got = out.stdout.split("\n")
    for i, (expr, want) in enumerate(cases):
        g = got[i] if i < len(got) else "(missing)"
        if g != want:
            failures.append("%s: basrun %s, datetime %s" % (expr, g, want))

    for f in failures[:40]:
        print(f)
    checked = len(cases) + (args.instants + 4) * (len(DAY_CODES) + len(TIM_CODES))
    print("bas_clock_oracle: %d checks, %d failures (seed %d)" % (checked, len(failures), seed))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
