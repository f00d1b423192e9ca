#!/usr/bin/env python3
"""The engine's link order of its functions, from a load under callgrind.

Reads a callgrind profile made with --dump-instr=yes --compress-pos=no
--compress-strings=no of kstrndb, finds every function of the program an
executed instruction lies in (by the program's own symbol table) and writes
their sections, in their order in that program, as the linker's section
ordering file. Those functions are then laid out together at the start of
the program's code: a load maps its code in windows of 64 KB around each
page it runs, and the functions it runs were spread over nearly all of them.

    executed_order.py <kstrndb> <order file> <callgrind.out>...

Several profiles (loads of several trees) give the functions any of them ran.
"""
import bisect
import re
import subprocess
import sys


# Mangled names, without a compiler's number.
RARELY_REACHED = {'_ZN6SSpace9copy_slowEPKci', '_ZN6SSpace10alloc_slowEi', '_ZL17close_texts_abovem',
                  '_ZN10SymBuilder16memberReturnTypeEPKcS1_'}


def main():
    program, order = sys.argv[1:3]
    executed = set()
    main_at = None
    for profile in sys.argv[3:]:
        obj = fn = None
        first = False
        for line in open(profile, errors='replace'):
            if line.startswith('ob='):
                obj = line[3:].strip()
            elif line.startswith('fn='):
                fn = line[3:].strip()
                first = True
            elif line.startswith('0x') and obj == program:
                at = int(line.split()[0], 16)
                executed.add(at)
                if first and fn == 'main' and main_at is None:
                    main_at = at
                first = False
    symbols = []
    nm = subprocess.run(['nm', '-S', '--defined-only', program], capture_output=True, text=True, check=True)
    for line in nm.stdout.splitlines():
        f = line.split()
        if len(f) == 4 and f[2] in 'tTwW':
            symbols.append((int(f[0], 16), int(f[1], 16), f[3]))
    symbols.sort()
    if main_at is None:
        sys.exit('executed_order: the profile ran no main of ' + program)
    # The program was loaded elsewhere under valgrind: main gives the shift.
    shift = main_at - next(s[0] for s in symbols if s[2] == 'main')
    starts = [s[0] for s in symbols]
    hot = {}
    for at in executed:
        i = bisect.bisect_right(starts, at - shift) - 1
        if i < 0 or not symbols[i][0] <= at - shift < symbols[i][0] + max(symbols[i][1], 1):
            continue
        # Every name of the function (a constructor's two, say): its
        # section is named after one of them.
        j = i
        while j >= 0 and symbols[j][0] == symbols[i][0]:
            hot.setdefault(symbols[j][2], symbols[j][0])
            j -= 1
    # A function's section is named after it, with the prefix of the part
    # of the code the compiler gave it: ".text.unlikely." for one the
    # parser's profile never ran (the whole function) and for the split-off
    # rarely run end of a function (its name then ends in ".cold"),
    # ".text.hot." for one the profile ran often. A function's unlikely
    # section is listed only when its code there ran too.
    # A copy the compiler made of a function for some of its calls is
    # numbered (".constprop.3", ".lto_priv.0"), and the numbers change from
    # one build to the next: the linker matches any number there.
    # The rarely run ends of the functions that ran, where those ends did
    # not run in the profiled loads, follow all of them: another tree runs
    # a few of them (Qt's widgets examples ran seven), and placed among
    # the functions no load runs each such end made a window of 64 KB of
    # the program resident; together they are one window next to the rest.
    names = {s[2] for s in symbols}
    # Functions the loads of larger trees run that none of the profiled
    # loads reaches: the working space's room past its block (a top file
    # that fills the block, as one of Qt's widgets examples does), the
    # scanner's closing of the macro texts above one that ends in a
    # function-like macro's name, and the builder's return type of a
    # class's operator for "v[i]" of an object held by value. Placed among
    # the functions no load runs, they kept one more window of 64 KB of the
    # program resident on Qt's examples; they follow the others here.
    for _, _, name in symbols:
        if re.sub(r'\.(constprop|lto_priv|isra|part)\.[0-9]+$', '', name) in RARELY_REACHED:
            hot.setdefault(name, float('inf'))
    rest = []
    with open(order, 'w') as out:
        for name in sorted(hot, key=lambda n: (hot[n], n)):
            cold = name.endswith('.cold')
            base = name[:-len('.cold')] if cold else name
            pattern = re.sub(r'\.(constprop|lto_priv|isra|part)\.[0-9]+', r'.\1.*', base)
            if cold:
                out.write('.text.unlikely.' + pattern + '\n')
                continue
            out.write('.text.' + pattern + '\n.text.hot.' + pattern + '\n.text.startup.' + pattern + '\n')
            if name + '.cold' not in names:
                out.write('.text.unlikely.' + pattern + '\n')
            elif name + '.cold' not in hot:
                rest.append('.text.unlikely.' + pattern + '\n')
        out.writelines(rest)
        # Every other function after them all: the linker puts what the
        # list does not name in front of what it names, so the functions a
        # load runs began some 900 KB into the code, and the first 64 KB
        # (the call stubs into the C library, which every such call runs,
        # and the C library's start-up entry) were one more window each
        # load kept. Named last, the rest follows them instead.
        out.write('.text*\n')
    print(f'{len(hot)} functions of {program} ran: {order}')


if __name__ == '__main__':
    main()
