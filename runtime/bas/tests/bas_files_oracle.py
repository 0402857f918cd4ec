#!/usr/bin/env python3
"""Differential test of the VEQ-Basic file statements against the system's
own tools, through basrun.

chmod: random mode texts of the statement's grammar (clauses of who
letters u, g, o, a and groups of an operator +, - or = with permission
letters r, w, x, separated by ','; without 's') and octal texts of one to
four digits. file_op chmod on a file of a random mode must leave the mode
GNU chmod gives another file of the same mode (umask 0, `stat -c %a`).

status: file_op status of a regular file, a directory, /dev/null and a FIFO
must agree with stat: type, size and the owner's read and write bits.

copy: file_op copy of a random tree (nested folders, files of random bytes
and sizes, more than one copy chunk among them) into an empty folder must
leave no difference under `diff -r`.

usage: bas_files_oracle.py --basrun PATH [--seed N] [--modes N]
"""
import argparse
import os
import random
import stat
import subprocess
import sys
import tempfile


def run_program(basrun, work, lines, bufs=()):
    prog = os.path.join(work, "prog.bas")
    with open(prog, "w") as f:
        f.write("\n".join(lines) + "\n")
    argv = [basrun]
    for b in bufs:
        argv += ["-buf", b]
    argv += ["-run", prog]
    env = dict(os.environ, TMPDIR=work)
    out = subprocess.run(argv, cwd=work, env=env, capture_output=True, text=True, timeout=300)
    if out.returncode != 0:
        raise SystemExit(f"basrun failed ({out.returncode}):\n{out.stdout}\n{out.stderr}")
    return parse(out.stdout)


def parse(text):
    """The buffers basrun printed: {buffer: {item: value}}."""
    bufs, cur = {}, None
    for line in text.splitlines():
        if line.endswith(":") and not line.startswith(" "):
            cur = bufs.setdefault(line[:-1], {})
        elif line.startswith("  ") and cur is not None and " = " in line:
            k, v = line[2:].split(" = ", 1)
            cur[k] = v
        elif line.startswith("  ") and cur is not None and line.endswith(" ="):
            cur[line[2:-2]] = ""
    return bufs


def quote(text):
    return '"' + text.replace('"', '""') + '"'


def mode_text(rng):
    if rng.random() < 0.3:
        return "".join(rng.choice("01234567") for _ in range(rng.randint(1, 4)))
    clauses = []
    for _ in range(rng.randint(1, 3)):
        who = "".join(rng.sample("ugoa", rng.randint(0, 2)))
        groups = ""
        for _ in range(rng.randint(1, 2)):
            groups += rng.choice("+-=") + "".join(rng.sample("rwx", rng.randint(1, 3)))
        clauses.append(who + groups)
    return ",".join(clauses)


def check_chmod(basrun, work, rng, count):
    cases = []
    lines = []
    for i in range(count):
        before = rng.randint(0, 0o777)
        text = mode_text(rng)
        ours, gnu = os.path.join(work, f"m{i}"), os.path.join(work, f"g{i}")
        for p in (ours, gnu):
            open(p, "w").close()
            os.chmod(p, before)
        cases.append((before, text, ours, gnu))
        lines += [f"  file_op chmod, {quote(ours)}, {quote(text)}", f"  r{i} = !basrc"]
    dial = run_program(basrun, work, ["[main]"] + lines)["dial"]
    failed = 0
    for i, (before, text, ours, gnu) in enumerate(cases):
        subprocess.run(["chmod", "--", text, gnu], check=True, preexec_fn=lambda: os.umask(0))
        want = subprocess.run(["stat", "-c", "%a", gnu], capture_output=True, text=True).stdout.strip()
        got = subprocess.run(["stat", "-c", "%a", ours], capture_output=True, text=True).stdout.strip()
        if dial.get(f"r{i}") != "+0" or got != want:
            failed += 1
            print(f"chmod {text!r} on {before:o}: file_op gives {got} (!basrc {dial.get(f'r{i}')}), GNU chmod {want}")
    print(f"chmod: {count - failed} of {count} mode texts agree with GNU chmod")
    return failed


def check_status(basrun, work):
    reg = os.path.join(work, "regular.dat")
    with open(reg, "wb") as f:
        f.write(os.urandom(70001))
    os.chmod(reg, 0o400)
    folder = os.path.join(work, "folder")
    os.mkdir(folder)
    fifo = os.path.join(work, "fifo")
    os.mkfifo(fifo, 0o200)
    paths = {"s0": reg, "s1": folder, "s2": "/dev/null", "s3": fifo}
    lines = ["[main]"]
    for b, p in paths.items():
        lines += [f"  buf_op create, common, buf_ref({b})", f"  file_op status, {quote(p)}, buf_ref({b})"]
    got = run_program(basrun, work, lines, bufs=paths.keys())
    failed = 0
    for b, p in paths.items():
        st = os.stat(p)
        if stat.S_ISDIR(st.st_mode):
            kind, size, r, w = "directory", 0, True, True
        else:
            kind = ("regular" if stat.S_ISREG(st.st_mode) else
                    "character special" if stat.S_ISCHR(st.st_mode) else "?")
            size, r, w = st.st_size, bool(st.st_mode & 0o400), bool(st.st_mode & 0o200)
        want = {"type": kind, "raccess": "+1" if r else "+0", "waccess": "+1" if w else "+0"}
        if kind != "directory":
            want["size"] = f"+{size}"
        have = got.get(b, {})
        for k, v in want.items():
            if have.get(k) != v:
                failed += 1
                print(f"status of {p}: {k} is {have.get(k)!r}, stat says {v!r}")
    print(f"status: {len(paths)} paths checked, {failed} differences")
    return failed


def check_copy(basrun, work, rng):
    src, dst = os.path.join(work, "tree"), os.path.join(work, "copy")
    os.mkdir(src)
    os.mkdir(dst)
    folders = [src]
    for i in range(rng.randint(20, 40)):
        parent = rng.choice(folders)
        if rng.random() < 0.25:
            d = os.path.join(parent, f"d{i}")
            os.mkdir(d)
            folders.append(d)
        else:
            size = rng.choice([0, 1, rng.randint(2, 5000), rng.randint(32768, 100000)])
            with open(os.path.join(parent, f"f{i}.bin"), "wb") as f:
                f.write(rng.randbytes(size))
    dial = run_program(basrun, work, ["[main]", f"  file_op copy, {quote(src)}, {quote(dst)}", "  r = !basrc"])["dial"]
    diff = subprocess.run(["diff", "-r", src, dst], capture_output=True, text=True)
    failed = int(dial.get("r") != "+0") + int(diff.returncode != 0)
    if failed:
        print(f"copy: !basrc {dial.get('r')}, diff -r says:\n{diff.stdout}{diff.stderr}")
    print(f"copy: a tree of {sum(len(f) for _, _, f in os.walk(src))} files, diff -r {'clean' if diff.returncode == 0 else 'differs'}")
    return failed


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--basrun", required=True)
    ap.add_argument("--seed", type=int, default=random.randrange(1 << 30))
    ap.add_argument("--modes", type=int, default=300)
    args = ap.parse_args()
    print(f"seed {args.seed}")
    rng = random.Random(args.seed)
    failed = 0
    with tempfile.TemporaryDirectory(dir=os.environ.get("VEQ_RUNDIR")) as work:
        failed += check_chmod(args.basrun, work, rng, args.modes)
        failed += check_status(args.basrun, work)
        failed += check_copy(args.basrun, work, rng)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
