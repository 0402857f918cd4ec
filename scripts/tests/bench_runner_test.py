#!/usr/bin/env python3
"""scripts/bench.sh on a build folder of stand-in benchmark programs: every
program runs; one that does not end within its limit is stopped together
with the process it started and fails, as does one that ends non-zero; once
the run's time is spent the programs left fail without running; the run
ends non-zero when any failed and zero when none did."""

import os
import subprocess
import sys
import tempfile

BENCH = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "bench.sh")


def program(folder, name, body):
    path = os.path.join(folder, "bench", name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body + "\n")
    os.chmod(path, 0o755)


def run(folder, limit, total, expect_rc, expect_out, expect_err, absent=()):
    r = subprocess.run([BENCH, folder, str(limit), str(total)], capture_output=True, text=True, timeout=120)
    ok = r.returncode == expect_rc
    ok = ok and all(s in r.stdout for s in expect_out) and all(s in r.stderr for s in expect_err)
    ok = ok and not any(s in r.stdout + r.stderr for s in absent)
    if not ok:
        print("bench.sh %s %s %s: exit %d\n-- stdout\n%s-- stderr\n%s" %
              (folder, limit, total, r.returncode, r.stdout, r.stderr))
    return ok


def main():
    good = True
    with tempfile.TemporaryDirectory() as d:
        os.mkdir(os.path.join(d, "bench"))
        marks = os.path.join(d, "marks")
        os.mkdir(marks)
        # In name order: a_ ends, b_ never ends and leaves a child of its own,
        # c_ fails, d_ ends; e_bench.txt is not a program.
        program(d, "a_bench", "touch %s/a" % marks)
        program(d, "b_bench", "sleep 1000 & echo $! > %s/b.child; wait" % marks)
        program(d, "c_bench", "exit 3")
        program(d, "d_bench", "touch %s/d" % marks)
        open(os.path.join(d, "bench", "e_bench.txt"), "w").close()

        # Each program 3 s at most: b_ is stopped, the others run.
        good &= run(d, 3, 100, 1, ["a_bench", "did not end within 3 s", "failed (exit 3)", "d_bench"],
                    ["b_bench did not end", "c_bench failed (exit 3)", "failed: b_bench c_bench"])
        good &= os.path.exists(os.path.join(marks, "a")) and os.path.exists(os.path.join(marks, "d"))
        with open(os.path.join(marks, "b.child")) as f:
            child = int(f.read())
        gone = not os.path.exists("/proc/%d" % child) or open("/proc/%d/stat" % child).read().split()[2] == "Z"
        if not gone:
            print("the process the stopped program started still runs")
            os.kill(child, 9)
        good &= gone

        # The run's 2 s are spent on b_, now the first: c_ and d_ are not run.
        os.remove(os.path.join(marks, "d"))
        os.rename(os.path.join(d, "bench", "a_bench"), os.path.join(d, "a_bench"))
        good &= run(d, 100, 2, 1, ["not run"], ["b_bench did not end within", "c_bench not run", "d_bench not run"])
        good &= not os.path.exists(os.path.join(marks, "d"))

        # Only programs that end: zero.
        os.rename(os.path.join(d, "a_bench"), os.path.join(d, "bench", "a_bench"))
        os.remove(os.path.join(d, "bench", "b_bench"))
        os.remove(os.path.join(d, "bench", "c_bench"))
        good &= run(d, 100, 100, 0, ["a_bench", "d_bench", "2 programs"], [], absent=["failed"])

    # A folder without benchmark programs is an error, not a pass.
    with tempfile.TemporaryDirectory() as d:
        good &= run(d, 10, 10, 1, [], ["no benchmark programs"])
    print("bench_runner_test:", "passed" if good else "FAILED")
    return 0 if good else 1


if __name__ == "__main__":
    sys.exit(main())
