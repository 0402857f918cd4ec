#!/usr/bin/env python3
"""Sum clang's -ftime-trace files of a build folder by header.

Build with CMAKE_CXX_FLAGS=-ftime-trace (and CCACHE_DISABLE=1), then:
    scripts/header-cost.py BUILD_DIR [--top N] [--root SRC_DIR]

Prints the frontend and backend seconds of the whole tree, then the headers
that cost most: the seconds spent parsing each (its own includes counted
in), how many sources include it, and the seconds per source; then the
templates whose instantiation costs most across the tree.
"""
import argparse
import collections
import json
import os
import sys


def load(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f).get("traceEvents", [])
    except (OSError, ValueError):
        return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--top", type=int, default=40)
    ap.add_argument("--root", default=os.getcwd(),
                    help="source root; headers below it are shown relative")
    ap.add_argument("--only-project", action="store_true",
                    help="list only headers below the source root")
    a = ap.parse_args()
    root = os.path.realpath(a.root) + "/"

    totals = collections.Counter()
    hdr_time = collections.Counter()
    hdr_tus = collections.Counter()
    inst_time = collections.Counter()
    inst_count = collections.Counter()
    tus = 0
    per_tu = []
    for dirpath, _, files in os.walk(a.build):
        for fn in files:
            # clang names a trace after the object: x.cpp.o -> x.cpp.json
            if not fn.endswith(".json") or fn == "compile_commands.json":
                continue
            ev = load(os.path.join(dirpath, fn))
            if ev is None:
                continue
            tus += 1
            seen = set()
            tu_total = 0
            for e in ev:
                name = e.get("name", "")
                dur = e.get("dur", 0) / 1e6
                if name.startswith("Total "):
                    totals[name[6:]] += dur
                    if name == "Total ExecuteCompiler":
                        tu_total = dur
                elif name == "Source":
                    h = os.path.realpath(e.get("args", {}).get("detail", ""))
                    hdr_time[h] += dur
                    if h not in seen:
                        seen.add(h)
                        hdr_tus[h] += 1
                elif name in ("InstantiateClass", "InstantiateFunction"):
                    d = e.get("args", {}).get("detail", "")
                    inst_time[d] += dur
                    inst_count[d] += 1
            per_tu.append((tu_total, os.path.join(dirpath, fn)))

    def show(h):
        return h[len(root):] if h.startswith(root) else h

    print(f"{tus} trace files")
    for k in ("ExecuteCompiler", "Frontend", "Backend", "Source",
              "PerformPendingInstantiations", "InstantiateFunction",
              "InstantiateClass", "CodeGen Function", "Optimizer",
              "CodeGenPasses"):
        if k in totals:
            print(f"  {k:30} {totals[k]:9.1f} s")
    print(f"\nheaders by parse seconds (own includes counted in), top {a.top}")
    print(f"{'seconds':>9} {'sources':>7} {'s/src':>6}  header")
    n = 0
    for h, t in hdr_time.most_common():
        if a.only_project and not h.startswith(root):
            continue
        if not (h.endswith(".h") or h.endswith(".hpp") or "/c++/" in h):
            continue
        print(f"{t:9.1f} {hdr_tus[h]:7} {t / max(hdr_tus[h], 1):6.3f}  {show(h)}")
        n += 1
        if n >= a.top:
            break
    print(f"\ntemplate instantiations by seconds, top {a.top}")
    for d, t in inst_time.most_common(a.top):
        print(f"{t:9.1f} {inst_count[d]:7}  {d[:150]}")
    print(f"\nslowest sources, top {min(a.top, 20)}")
    for t, p in sorted(per_tu, reverse=True)[:min(a.top, 20)]:
        print(f"{t:9.1f}  {os.path.relpath(p, a.build)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
