#!/usr/bin/env python3
"""What veqsql must answer for random decimals, by Python's decimal module.

From the seed, rows (k, a, b) for a table d (k int, a decimal(15,2),
b decimal(31,4)) as a client might send them: more or fewer decimals than
the column keeps, signs, zeros, up to 27 digits before the point. Then the
exact answers of the queries the test runs, written as veqsql writes a
decimal: a sign always ("+0.00" for zero), the digits, the scale of the
column or of the arithmetic (sums keep it, products add the scales,
quotients and averages take PostgreSQL's scale of a numeric division).

Output lines:
  row K A B HOW      insert K, A, B as literals (HOW lit) or host values (var)
  arg NAME VALUE     a value the test puts into its statements
  expect NAME TEXT   the answer of the query NAME ("\\n" for a line end)

With --arith N: N lines "OP A B RESULT" instead, for the arithmetic itself
(OP add, sub, mul, div, cmp, or round with B the scale), over operands that
favour zeros, tiny and huge values and different scales.

usage: sql_decimal_oracle.py --seed N [--rows N | --arith N]
"""
import argparse
import decimal
import random

decimal.getcontext().prec = 2000
decimal.getcontext().rounding = decimal.ROUND_HALF_UP  # half away from zero
CENT = decimal.Decimal("0.01")
BASIS = decimal.Decimal("0.0001")


def number(rng, int_max, dec_max):
    sign = rng.choice(["", "", "-"])
    ints = "".join(rng.choice("0123456789") for _ in range(rng.randint(1, int_max)))
    decs = "".join(rng.choice("0123456789") for _ in range(rng.randint(0, dec_max)))
    chance = rng.random()
    if chance < 0.1:
        ints, decs = "0", "0" * len(decs)
    elif chance < 0.25:
        ints = "0"  # small values: fewer digits than the scale
    return sign + ints + ("." + decs if decs else "")


def first_group(d):
    """Weight and value of the first non-zero group of four digits, counted
    from the point as PostgreSQL keeps a numeric; (0, 0) for zero."""
    if d == 0:
        return 0, 0
    t = abs(d)
    weight = t.adjusted() // 4
    return weight, int(t.scaleb(-4 * weight).to_integral_value(rounding=decimal.ROUND_FLOOR)) % 10000


def divide(x, y):
    """PostgreSQL's numeric division: at least 16 significant digits, at
    least the scale of either operand, rounded half away from zero."""
    w1, f1 = first_group(x)
    w2, f2 = first_group(y)
    qweight = w1 - w2 - (1 if f1 <= f2 else 0)
    rscale = max(16 - qweight * 4, -x.as_tuple().exponent, -y.as_tuple().exponent, 0)
    rscale = min(rscale, 1000)
    return (x / y).quantize(decimal.Decimal(1).scaleb(-rscale))


def text(v):
    """veqsql's text of a decimal."""
    return ("-" if v < 0 else "+") + format(abs(v), "f")


def operand(rng):
    kind = rng.random()
    sign = rng.choice(["", "-", "+"])
    if kind < 0.15:
        return sign + "0" + ("." + "0" * rng.randint(1, 6) if rng.random() < 0.5 else "")
    if kind < 0.4:
        return sign + "0." + "0" * rng.randint(0, 6) + str(rng.randint(1, 9))
    return sign + number(rng, 30, 8).lstrip("-")


def plain(v):
    """The exact text of the arithmetic module: no '+', zero without '-'."""
    return ("-" if v < 0 else "") + format(abs(v), "f")


def arith(rng, n):
    for _ in range(n):
        op = rng.choice(["add", "sub", "mul", "div", "cmp", "round"])
        a = operand(rng)
        if op == "round":
            s = rng.randint(0, 6)
            r = decimal.Decimal(a).quantize(decimal.Decimal(1).scaleb(-s))
            print(f"round {a} {s} {plain(r)}")
            continue
        b = operand(rng)
        x, y = decimal.Decimal(a), decimal.Decimal(b)
        if op == "div" and y == 0:
            b, y = "7", decimal.Decimal(7)
        if op == "div":
            r = plain(divide(x, y))
        elif op == "cmp":
            r = (x > y) - (x < y)
        else:
            r = plain(x + y if op == "add" else x - y if op == "sub" else x * y)
        print(f"{op} {a} {b} {r}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seed", type=int, required=True)
    ap.add_argument("--rows", type=int, default=40)
    ap.add_argument("--arith", type=int, default=0)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    if args.arith:
        arith(rng, args.arith)
        return
    rows = []
    for k in range(1, args.rows + 1):
        # A repeats now and then, so that the order by k below it counts.
        a_text = rows[-1][1] if rows and rng.random() < 0.15 else number(rng, 12, 3)
        b_text = number(rng, 27, 5)
        a = decimal.Decimal(a_text).quantize(CENT)
        b = decimal.Decimal(b_text).quantize(BASIS)
        rows.append((k, a_text, b_text, rng.choice(["lit", "var"]), a, b))
        print(f"row {k} {a_text} {b_text} {rows[-1][3]}")

    out = []
    a_thr = rng.choice(rows)[4] + decimal.Decimal(rng.choice(["0", "0.01", "-0.01"]))
    b_thr = rng.choice(rows)[5]
    print(f"arg athr {a_thr}")
    print(f"arg bthr {b_thr}")
    A = [r[4] for r in rows]
    B = [r[5] for r in rows]
    out.append(("sums", f"sa={text(sum(A, CENT * 0))} sb={text(sum(B, BASIS * 0))}"))
    out.append(("minmax", f"lo={text(min(B))} hi={text(max(B))}"))
    out.append(("greater", f"n=+{sum(1 for a in A if a > a_thr)}"))
    out.append(("notabove", f"n=+{sum(1 for b in B if b <= b_thr)}"))
    out.append(("positive", f"n=+{sum(1 for a, b in zip(A, B) if a + b > 0)}"))
    out.append(("byvalue", "".join(f"+{r[0]};{text(r[4])}\n" for r in sorted(rows, key=lambda r: (r[4], r[0])))))
    out.append(("arith", "".join(f"+{r[0]};{text(r[4] + r[5])};{text(r[4] - r[5])};{text(r[4] * r[5])};{text(-r[4])}\n"
                                 for r in rows)))
    out.append(("avgs", f"va={text(divide(sum(A, CENT * 0), decimal.Decimal(len(A))))} "
                        f"vb={text(divide(sum(B, BASIS * 0), decimal.Decimal(len(B))))}"))
    out.append(("quotients", "".join(f"+{r[0]};{text(divide(r[4], r[5]))}\n" for r in rows if r[5] != 0)))
    out.append(("sumprod", f"sp={text(sum((a * b for a, b in zip(A, B)), CENT * BASIS * 0))}"))
    # update d set a = a + 0.005 where k <= 10: stored rounded to the column.
    A = [(a + decimal.Decimal("0.005")).quantize(CENT) if k <= 10 else a for k, a in zip(range(1, len(A) + 1), A)]
    out.append(("updated", f"sa={text(sum(A, CENT * 0))}"))
    out.append(("bydesc", "".join(f"+{r[0]};{text(r[5])}\n" for r in sorted(rows, key=lambda r: (-r[5], r[0])))))
    for name, value in out:
        print(f"expect {name} " + value.replace("\n", "\\n"))


if __name__ == "__main__":
    main()
