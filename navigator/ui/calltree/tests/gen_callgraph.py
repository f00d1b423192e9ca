#!/usr/bin/env python3
"""Writes a C program of N functions that call each other, for the call
tree's tests and benchmark: shared callees (a function calls up to four of
the next forty), self recursion (every 13th), cycles back to an earlier
function (every 29th) and leaves. The same seed gives the same program.

usage: gen_callgraph.py OUT_DIR N [SEED] [FILES]
"""
import os
import random
import sys


def program(n, seed):
    rnd = random.Random(seed)
    calls = {}
    for i in range(n):
        out = []
        if i + 1 < n and rnd.random() < 0.85:
            hi = min(n - 1, i + 40)
            for _ in range(rnd.randint(1, 4)):
                c = rnd.randint(i + 1, hi)
                if c not in out:
                    out.append(c)
        if i % 13 == 5:
            out.append(i)
        if i % 29 == 11 and i > 20:
            back = i - rnd.randint(1, 20)
            if back not in out:
                out.append(back)
        calls[i] = out
    roots = [i for i in range(0, n, max(1, n // 10))]
    return calls, roots


def name(i):
    return "f%05d" % i


def main():
    out_dir, n = sys.argv[1], int(sys.argv[2])
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 46
    files = int(sys.argv[4]) if len(sys.argv) > 4 else 4
    calls, roots = program(n, seed)
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "calls.h"), "w") as h:
        h.write("#ifndef CALLS_H\n#define CALLS_H\n")
        for i in range(n):
            h.write("int %s(int x);\n" % name(i))
        h.write("#endif\n")
    per = (n + files - 1) // files
    for f in range(files):
        with open(os.path.join(out_dir, "part%d.c" % f), "w") as c:
            c.write('#include "calls.h"\n\n')
            for i in range(f * per, min(n, (f + 1) * per)):
                c.write("int %s(int x)\n{\n    int r = x;\n" % name(i))
                if calls[i]:
                    c.write("    if (x > 0) {\n")
                    for k, callee in enumerate(calls[i]):
                        c.write("        r += %s(x - %d);\n" % (name(callee), k + 1))
                    c.write("    }\n")
                c.write("    return r;\n}\n\n")
    with open(os.path.join(out_dir, "main.c"), "w") as m:
        m.write('#include "calls.h"\n\nint main(void)\n{\n    int r = 0;\n')
        for i in roots:
            m.write("    r += %s(3);\n" % name(i))
        m.write("    return r;\n}\n")


if __name__ == "__main__":
    main()
