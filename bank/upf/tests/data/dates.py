# Reference answers for the date functions from Python's datetime: one line
# of input per case, one line of output per case.
#   V d m y          -> 1 when date(y, m, d) exists, else 0
#   Y d m y          -> tm_yday of the date
#   B d m y d m y    -> days from the first date to the second
#   A d m y n        -> "d m y" of the date n days later, "X" outside 1..9999
import datetime
import sys

for line in sys.stdin:
    f = line.split()
    k, v = f[0], [int(x) for x in f[1:]]
    if k == "V":
        try:
            datetime.date(v[2], v[1], v[0])
            print(1)
        except ValueError:
            print(0)
    elif k == "Y":
        print(datetime.date(v[2], v[1], v[0]).timetuple().tm_yday)
    elif k == "B":
        a = datetime.date(v[2], v[1], v[0])
        b = datetime.date(v[5], v[4], v[3])
        print((b - a).days)
    elif k == "A":
        try:
            r = datetime.date(v[2], v[1], v[0]) + datetime.timedelta(days=v[3])
            print(r.day, r.month, r.year)
        except OverflowError:
            print("X")
