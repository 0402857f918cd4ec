#!/usr/bin/env python3
"""Runs the worked-example programs of programs/ with `basrun -run` and
compares what basrun prints with the program's .out file.

Each programs/NAME.bas (or graph text NAME.txt) has programs/NAME.out: its first line is the
basrun command line ("# basrun -buf X -run NAME.bas"), the rest the text
basrun must print. Every program runs in a fresh temporary folder of its
own (its files are made there), from a copy of the program.
"""
import argparse
import difflib
import os
import pathlib
import shlex
import shutil
import subprocess
import sys
import tempfile


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--basrun", required=True)
    ap.add_argument("--dir", default=str(pathlib.Path(__file__).parent / "programs"))
    ap.add_argument("--write", action="store_true", help="write what basrun prints into the .out files")
    args = ap.parse_args()
    programs = sorted(list(pathlib.Path(args.dir).glob("*.bas")) + list(pathlib.Path(args.dir).glob("*.txt")))
    failed = 0
    for prog in programs:
        expected = prog.with_suffix(".out").read_text().splitlines(keepends=True)
        head = expected[0].strip()
        if not head.startswith("# basrun "):
            print(f"{prog.name}: the .out file must start with '# basrun ...'")
            failed += 1
            continue
        argv = [args.basrun] + shlex.split(head[len("# basrun "):])
        with tempfile.TemporaryDirectory(dir=os.environ.get("VEQ_RUNDIR")) as work:
            shutil.copy(prog, work)
            # The clipboard of the headless back end stays inside basrun.
            env = dict(os.environ, TMPDIR=work, VEQ_DISPLAY="headless")
            env.pop("VEQ_DEFFONT", None)  # the font lists of os.bas are the defaults
            got = subprocess.run(argv, cwd=work, env=env, capture_output=True, text=True, timeout=120)
        out = got.stdout.splitlines(keepends=True)
        if args.write:
            prog.with_suffix(".out").write_text(expected[0] + got.stdout)
            print(f"{prog.name}: written")
            continue
        if out != expected[1:]:
            failed += 1
            print(f"{prog.name}: basrun printed something else (exit {got.returncode}):")
            sys.stdout.writelines(difflib.unified_diff(expected[1:], out, "expected", "printed"))
            print(got.stderr)
        else:
            print(f"{prog.name}: ok")
    print(f"{len(programs) - failed} of {len(programs)} programs print what they should")
    return 1 if failed or not programs else 0


if __name__ == "__main__":
    sys.exit(main())
