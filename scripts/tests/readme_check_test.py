#!/usr/bin/env python3
"""scripts/readme-check on a small README of its own: it runs the marked
blocks only, each in a fresh folder with /tmp moved into it, reports a block
that ends non-zero or runs out of time as failed (and then ends non-zero
itself), ends what a block left running in the background, and passes over
a block marked plain when the build has sanitizers."""

import os
import subprocess
import sys
import tempfile
import time

CHECK = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "readme-check")

README = """# A README

<!-- run: preface -->

    export GREETING=hello

<!-- run -->

    test "$GREETING" = hello                 # the preface ran first
    test ! -e /tmp/left-by-an-earlier-block  # a fresh /tmp for every block
    mkdir -p /tmp/x && touch /tmp/x/file /tmp/left-by-an-earlier-block
    test -e tmp/x/file                       # /tmp is the block's own tmp/
    test -L data && cat data/input           # the tree's entries are there

<!-- run -->

```
sleep 300 &
echo $! > "$MARKS/background"
test "$(cat data/input)" = input
```

<!-- run -->

    true
    false                                    # set -e: this ends the block
    true

<!-- run: timeout=2 -->

    sleep 30

<!-- not run: waits for the operator -->

    false

<!-- run: plain -->

    false                                    # skipped: the build has sanitizers

A block without a marker:

    false
"""


def main():
    with tempfile.TemporaryDirectory() as tree, tempfile.TemporaryDirectory() as build:
        os.makedirs(os.path.join(build, "stage", "bin"))
        with open(os.path.join(build, "CMakeCache.txt"), "w") as f:
            f.write("VEQ_SANITIZE:BOOL=ON\n")
        os.mkdir(os.path.join(tree, "data"))
        with open(os.path.join(tree, "data", "input"), "w") as f:
            f.write("input")
        readme = os.path.join(tree, "README.md")
        with open(readme, "w") as f:
            f.write(README)
        marks = tempfile.mkdtemp()
        env = dict(os.environ, MARKS=marks)
        started = time.time()
        p = subprocess.run([sys.executable, CHECK, "--build", build, readme], env=env, capture_output=True,
                           text=True, timeout=120)
        took = time.time() - started
        lines = [l for l in p.stdout.splitlines() if l.startswith("readme-check:")]
        print(p.stdout, p.stderr)
        fails = []
        want = [("line 7: ok", True), ("line 15: ok", True), ("line 23: FAILED: exit 1", True),
                ("line 29: FAILED: time-out after 2 s", True),
                ("line 37: skipped (a build with sanitizers)", True), ("4 blocks, 2 failed, 1 not run", True)]
        for text, present in want:
            if any(text in l for l in lines) != present:
                fails.append(f"expected a line with {text!r}")
        if p.returncode != 1:
            fails.append(f"exit {p.returncode}, expected 1")
        if took > 60:
            fails.append(f"took {took:.0f} s: a block's background process held it up")
        with open(os.path.join(marks, "background")) as f:
            pid = int(f.read())
        if os.path.exists(f"/proc/{pid}") and open(f"/proc/{pid}/stat").read().split()[2] != "Z":
            fails.append(f"the background process {pid} still runs")
            os.kill(pid, 9)
        for f in fails:
            print("FAIL:", f)
        return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
