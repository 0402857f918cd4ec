#!/usr/bin/env python3
"""The VEQ-Basic clipboard statement against xclip on an X server of its
own (Xvfb).

put: a program puts a two-line text as "Text" and, while it still owns
the clipboard, runs `xclip -selection clipboard -o` with os_op system; the
text xclip prints must be the two lines with an LF between them.

get: `xclip -i` puts a text with a line end inside; a second program gets
it as "Text" and must hold it unchanged.

usage: bas_clip_oracle.py --basrun PATH
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


# The private X server; -noreset keeps it (and the clipboard owner's
# connection) up when basrun, its only client, ends before xclip connects.
def start_xvfb():
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-nolisten", "tcp", "-noreset"], pass_fds=(w,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    with os.fdopen(r, "rb") as f:
        while not number.endswith(b"\n"):
            c = f.read(1)
            if not c:
                break
            number += c
    if not number.strip():
        proc.kill()
        proc.wait()
        return None, None
    return proc, ":" + number.decode().strip()


def basrun(path, work, display, lines):
    prog = os.path.join(work, "prog.bas")
    with open(prog, "w") as f:
        f.write("\n".join(lines) + "\n")
    env = dict(os.environ, DISPLAY=display, VEQ_DISPLAY="x11", TMPDIR=work)
    out = subprocess.run([path, "-run", prog], cwd=work, env=env, capture_output=True, text=True, timeout=120)
    items, cur = {}, None
    for line in out.stdout.splitlines():
        if line.startswith("  ") and " = " in line:
            cur = line[2:].split(" = ", 1)[0]
            items[cur] = line[2:].split(" = ", 1)[1]
        elif line and not line.startswith(" ") and not line.endswith(":") and cur is not None and \
                not line.startswith(("ran ", "state ", "error ")):
            items[cur] += "\n" + line  # a value that holds a line end
        elif line.endswith(":"):
            cur = None
    return items


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--basrun", required=True)
    args = ap.parse_args()
    if not shutil.which("Xvfb") or not shutil.which("xclip"):
        print("Xvfb or xclip is missing")
        return SKIP
    proc, display = start_xvfb()
    if proc is None:
        print("Xvfb did not start")
        return SKIP
    failed = 0
    try:
        with tempfile.TemporaryDirectory(dir=os.environ.get("VEQ_RUNDIR")) as work:
            got = basrun(args.basrun, work, display, [
                "[main]",
                "  clip_op put, \"Text\", \"first line\" & hex(0a) & \"second line\"",
                "  P = !basrc",
                "  os_op system, \"xclip -selection clipboard -o\", OUT",
            ])
            if got.get("P") != "+0" or got.get("OUT") != "first line\nsecond line":
                failed += 1
                print(f"put: !basrc {got.get('P')!r}, xclip printed {got.get('OUT')!r}")
            else:
                print("put: xclip prints the two lines with an LF between them")
            subprocess.run(["xclip", "-l", "1", "-selection", "clipboard", "-i"], input=b"from xclip\nline two",
                           env=dict(os.environ, DISPLAY=display), check=True, timeout=30)
            got = basrun(args.basrun, work, display, [
                "[main]",
                "  clip_op get, \"Text\", BACK",
                "  G = !basrc",
            ])
            if got.get("G") != "+0" or got.get("BACK") != "from xclip\nline two":
                failed += 1
                print(f"get: !basrc {got.get('G')!r}, the text {got.get('BACK')!r}")
            else:
                print("get: the text xclip put comes back unchanged")
    finally:
        proc.terminate()
        proc.wait(timeout=30)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
