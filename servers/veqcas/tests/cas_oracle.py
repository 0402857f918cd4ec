#!/usr/bin/env python3
"""Outside oracle of the calendar server: Python's own calendar against the
answers of veqcas's handlers (cas_oracle_driver).

Compares dayname with isoweekday(), week with isocalendar(), dayofyear with
tm_yday and dayspermonth with calendar.monthrange for every date from
1583-01-01 to 2400-12-31 and for 10,000 random dates of the years 1 to 9999
(the seed is printed; give one as the second argument to repeat a run), and
each month table of 1900 to 2100 with calendar.monthcalendar and the ISO week
of each row's first day. Exit status 0 when everything agrees.
"""
import calendar
import datetime
import random
import subprocess
import sys


def expected(d):
    return (d.year, d.month, d.day, d.isoweekday(), d.isocalendar()[1],
            d.timetuple().tm_yday, calendar.monthrange(d.year, d.month)[1])


def run(driver, commands):
    out = subprocess.run([driver], input=commands, capture_output=True, text=True, check=True).stdout
    return out.splitlines()


def main():
    driver = sys.argv[1]
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else random.randrange(2**32)
    print("seed", seed)
    rng = random.Random(seed)
    failures = []

    lines = run(driver, "range 1583 2400\n")
    d, one = datetime.date(1583, 1, 1), datetime.timedelta(days=1)
    count = 0
    for line in lines:
        got = tuple(int(x) for x in line.split())
        if got != expected(d):
            failures.append("%s: got %s" % (d, got))
        d += one
        count += 1
    if d != datetime.date(2401, 1, 1):
        failures.append("range ended at %s after %d dates" % (d, count))

    dates = []
    for _ in range(10000):
        y, m = rng.randint(1, 9999), rng.randint(1, 12)
        dates.append(datetime.date(y, m, rng.randint(1, calendar.monthrange(y, m)[1])))
    lines = run(driver, "".join("date %d %d %d\n" % (x.year, x.month, x.day) for x in dates))
    for x, line in zip(dates, lines):
        got = tuple(int(v) for v in line.split())
        if got != expected(x):
            failures.append("%s: got %s" % (x, got))
    if len(lines) != len(dates):
        failures.append("%d answers to %d dates" % (len(lines), len(dates)))

    lines = run(driver, "months 1900 2100\n")
    months = 0
    for line in lines:
        v = [int(x) for x in line.split()]
        y, m, weeks, days = v[0], v[1], v[2:8], v[8:]
        rows = calendar.monthcalendar(y, m)
        rows += [[0] * 7] * (6 - len(rows))
        want_weeks = [datetime.date(y, m, next(x for x in r if x)).isocalendar()[1] if any(r) else 0
                      for r in rows]
        if days != [x for r in rows for x in r] or weeks != want_weeks:
            failures.append("month %d-%d: got weeks %s days %s" % (y, m, weeks, days))
        months += 1
    if months != 201 * 12:
        failures.append("%d month tables" % months)

    for f in failures[:20]:
        print(f)
    print("%d dates, 10000 random dates, %d months; %d differences" % (count, months, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
