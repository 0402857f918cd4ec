#!/usr/bin/env python3
"""Differential test of the VEQ-Basic decimal arithmetic against Python's
decimal module.

Random operand pairs (signed and unsigned, leading zeros, up to forty
integer and forty decimal digits, '.' or ',' as separator) are set as text
items a and b of basrun, which evaluates a+b, a-b, a*b, a/b and the six
numeric comparisons num(a) op num(b) with "ba2" 20, 2 and 40. Each result
must equal the exact result cut to "ba2" decimals without rounding
(ROUND_DOWN), written canonically: a sign always, no leading zeros, no
trailing decimal zeros, zero as "+0". Comparisons follow the evaluator's
sign rule: when the signs differ the '+' number is the greater, also for
two zeros ("-0" < "+0").

usage: bas_decimal_oracle.py --basrun PATH [--seed N] [--pairs N]
"""
import argparse
import decimal
import random
import subprocess
import sys

OPS = ["+", "-", "*", "/"]
COMPARISONS = ["=", ">=", ">", "<=", "<", "<>"]
BA2 = [20, 2, 40]


def operand(rng):
    """A number text as an operator might type it, and its parts."""
    sign = rng.choice(["", "+", "-"])
    zero = rng.random() < 0.1
    int_len = rng.randint(0, 40)
    dec_len = rng.randint(0, 40)
    if int_len == 0 and dec_len == 0:
        int_len = 1
    digits = "0" if zero else "0123456789"
    int_part = "".join(rng.choice(digits) for _ in range(int_len))
    dec_part = "".join(rng.choice(digits) for _ in range(dec_len))
    if rng.random() < 0.3:
        int_part = "0" * rng.randint(1, 3) + int_part
    sep = rng.choice([".", ","])
    if dec_part:
        text = sign + int_part + sep + dec_part
    else:
        text = sign + int_part + (sep if rng.random() < 0.2 else "")
    value = decimal.Decimal((sign if sign == "-" else "") + (int_part or "0") + "." + (dec_part or "0"))
    return text, value, "-" if sign == "-" else "+"


def canonical(value, ba2):
    """The evaluator's canonical form of value cut to ba2 decimals."""
    cut = value.quantize(decimal.Decimal(1).scaleb(-ba2), rounding=decimal.ROUND_DOWN)
    if cut == 0:
        return "+0"
    text = format(abs(cut), "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return ("-" if cut < 0 else "+") + text


def expected(op, a, b, ba2):
    (_, va, sa), (_, vb, sb) = a, b
    if op == "+":
        return canonical(va + vb, ba2)
    if op == "-":
        return canonical(va - vb, ba2)
    if op == "*":
        return canonical(va * vb, ba2)
    if op == "/":
        if vb == 0:
            return "!error 5"
        with decimal.localcontext() as ctx:
            ctx.prec = 400
            ctx.rounding = decimal.ROUND_DOWN
            return canonical(va / vb, ba2)
    # Comparisons: the sign decides first, then the value.
    if sa != sb:
        c = 1 if sa == "+" else -1
    else:
        c = (va > vb) - (va < vb)
    holds = {"=": c == 0, ">=": c >= 0, ">": c > 0, "<=": c <= 0, "<": c < 0, "<>": c != 0}[op]
    return "+1" if holds else "+0"


def expressions():
    return [("a" + op + "b", op) for op in OPS] + [("num(a) " + op + " num(b)", op) for op in COMPARISONS]


def run(basrun, ba2, pairs):
    lines = []
    for a, b in pairs:
        lines.append("a=" + a[0])
        lines.append("b=" + b[0])
        lines.extend(text for text, _ in expressions())
    proc = subprocess.run([basrun, "-ba2", str(ba2), "-"], input="\n".join(lines) + "\n", capture_output=True,
                          text=True, timeout=300)
    if proc.returncode not in (0, 1):
        sys.exit("basrun failed (%d): %s" % (proc.returncode, proc.stderr))
    return proc.stdout.split("\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--basrun", required=True)
    parser.add_argument("--seed", type=int, default=20240517)
    parser.add_argument("--pairs", type=int, default=250)
    args = parser.parse_args()
    print("seed", args.seed)
    rng = random.Random(args.seed)
    decimal.getcontext().prec = 400
    passed = failed = 0
    for ba2 in BA2:
        pairs = [(operand(rng), operand(rng)) for _ in range(args.pairs)]
        out = run(args.basrun, ba2, pairs)
        at = 0
        for a, b in pairs:
            for text, op in expressions():
                got = out[at]
                at += 1
                want = expected(op, a, b, ba2)
                if got == want:
                    passed += 1
                    continue
                failed += 1
                if failed <= 20:
                    print("ba2 %d: a=%s b=%s %s: got %s, expected %s" % (ba2, a[0], b[0], text, got, want))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
