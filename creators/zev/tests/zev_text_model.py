#!/usr/bin/env python3
"""The step attribute dialogues' texts against a model in Python: random
environment lists split into their form fields at each element's last '='
(str.rpartition), elements without '=' or with an empty name dropped, and
joined back; random list and numbered sources folded into editor lines
(pieces of 76 characters and a backslash for lines over 78, an empty piece
behind a final backslash) and read back whole. The seed is printed; --seed
repeats a run.
"""
import argparse
import random
import subprocess
import sys

FOLD_ABOVE, PIECE, ENV_FIELDS = 78, 76, 100


def fold(line):
    out, at = "", 0
    if len(line) > FOLD_ABOVE:
        while len(line) - at > PIECE:
            out += line[at:at + PIECE] + "\\\n"
            at += PIECE
    out += line[at:]
    if out.endswith("\\"):
        out += "\\\n"
    return out


def env_model(text):
    fields = []
    elems = text.split(",")
    for i, e in enumerate(elems[:ENV_FIELDS]):
        name, eq, value = e.rpartition("=")
        if not eq or not name:
            continue
        fields.append(("E%d" % (i + 1), name))
        # The list's very end right after '=' gives no value field.
        if value or i + 1 < len(elems):
            fields.append(("e%d" % (i + 1), value))
    joined = ",".join(e for e in elems[:ENV_FIELDS] if e.rpartition("=")[1] and e.rpartition("=")[0])
    return fields, joined


def hx(s):
    return s.encode("latin-1").hex() or "-"


def unhx(s):
    return "" if s == "-" else bytes.fromhex(s).decode("latin-1")


def word(rng, alphabet, longest):
    n = rng.choice([0, 1, 2, rng.randint(0, 12), rng.randint(70, 90), rng.randint(0, longest)])
    return "".join(rng.choice(alphabet) for _ in range(n))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--probe", required=True)
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--count", type=int, default=400)
    args = ap.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    print("seed", seed)
    rng = random.Random(seed)
    requests, expected = [], []
    env_chars = "AB=xy_=\\ \xe4"
    src_chars = "ab\\=.:\xe4\\"
    for _ in range(args.count):
        # An environment list: up to 120 elements, names and values with
        # '=' and blanks, empty elements and names.
        elems = [word(rng, env_chars, 40) for _ in range(rng.choice([1, 2, 5, rng.randint(0, 120)]))]
        text = ",".join(elems)
        fields, joined = env_model(text)
        requests.append("env " + hx(text))
        expected.append(("env", text, fields, joined))
        # A list source: elements (some empty) that may end in a backslash
        # and run past the fold.
        elems = [word(rng, src_chars, 300) for _ in range(rng.randint(1, 8))]
        text = ",".join(elems)
        requests.append("list " + hx(text))
        expected.append(("list", text, "\n".join(fold(e) for e in elems), ",".join(e for e in elems if e)))
        # A numbered source: one item per line.
        items = [word(rng, src_chars + ",", 300) for _ in range(rng.randint(1, 8))]
        requests.append("lines " + " ".join(hx(i) for i in items))
        expected.append(("lines", items, "\n".join(fold(i) for i in items), [i for i in items if i]))
    out = subprocess.run([args.probe], input="\n".join(requests) + "\n", capture_output=True, text=True,
                         encoding="latin-1", check=True).stdout.splitlines()
    if len(out) != len(expected):
        print("the probe answered %d of %d requests" % (len(out), len(expected)))
        return 1
    failures = 0
    for answer, exp in zip(out, expected):
        head, _, tail = answer.partition(" ;")
        tail = tail.strip()
        if exp[0] == "env":
            words = head.split()[1:]
            got = (list(zip([unhx(w) for w in words[0::2]], [unhx(w) for w in words[1::2]])), unhx(tail))
            want = (exp[2], exp[3])
        elif exp[0] == "list":
            got = (unhx(head), unhx(tail))
            want = (exp[2], exp[3])
        else:
            got = (unhx(head), [unhx(w) for w in tail.split()])
            want = (exp[2], exp[3])
        if got != want:
            failures += 1
            if failures <= 5:
                print("%s %r:\n  got  %r\n  want %r" % (exp[0], exp[1], got, want))
    print("%d requests, %d differ" % (len(expected), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
