#!/usr/bin/env python3
"""The folders of the tree as layers: every include line of the product
sources, resolved as the compiler resolves it (the compile database's
include paths), becomes an edge from the folder of the including file to
the folder of the included one; an edge that allowed.txt does not list
fails the test, with the include lines behind it. An "except" line of the
table lets one folder reach upward into one named folder, with its reason
written beside it; nothing else upward passes.

Run: layers_test.py SOURCE_DIR BUILD_DIR [--table FILE] [--edges]
(--edges prints the measured edges with a count of include lines each and
exits 0: what a reviewer compares the table with).
"""
import json
import os
import re
import shlex
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = ('.c', '.cc', '.cpp', '.cxx')


def node_of(rel):
    """The layer node of a file given relative to the top of the tree, or
    None for files outside the product (tests, benchmarks, build output)."""
    parts = rel.split('/')
    if len(parts) < 2 or parts[0] in ('tests', 'bench', 'build', 'scripts', 'cmake'):
        return None
    if 'tests' in parts[:-1]:
        return None
    if parts[0] == 'platform':
        return 'platform/' + parts[1]
    # The engine's folders are layers of their own (core, program
    # database, parser, run-time model, the program's main).
    if parts[0] == 'navigator' and parts[1] == 'engine' and len(parts) > 3:
        return 'navigator/engine/' + parts[2]
    if parts[0] == 'navigator' and len(parts) > 2:
        return 'navigator/' + parts[1]
    return parts[0]


def read_table(path):
    """The allowed edges: lines "from -> to" (several targets may follow one
    arrow, separated by blanks); "#" starts a heading or remark line. The
    order of the "layer" lines is the order of the layers, lowest first.
    "except from -> folder: reason" names one upward reach: the include
    lines of layer "from" that land on a header inside "folder" (a path
    from the top of the tree), and no other line of that pair of layers."""
    allowed, layers, excepts = set(), [], {}
    with open(path, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            if line.startswith('layer '):
                layers.extend(line.split()[1:])
                continue
            if line.startswith('except '):
                edge, _, reason = line[len('except '):].partition(':')
                src, arrow, dst = edge.partition('->')
                src, dst = src.strip(), dst.strip().rstrip('/')
                if not arrow or not src or len(dst.split()) != 1:
                    raise SystemExit('%s:%d: "except" wants "from -> folder: reason": %s' % (path, n, line))
                if not reason.strip():
                    raise SystemExit('%s:%d: the exception %s -> %s gives no reason' % (path, n, src, dst))
                excepts[(src, dst)] = n
                continue
            if '->' not in line:
                raise SystemExit('%s:%d: neither "layer" nor "from -> to": %s' % (path, n, line))
            src, dsts = line.split('->', 1)
            for d in dsts.split():
                allowed.add((src.strip(), d))
    return allowed, layers, excepts


def include_dirs(entry):
    """-iquote, -I and -isystem folders of one compile command, in order."""
    args = entry.get('arguments') or shlex.split(entry['command'])
    quote, dirs = [], []
    i = 0
    while i < len(args):
        a = args[i]
        for flag, into in (('-iquote', quote), ('-isystem', dirs), ('-I', dirs)):
            if a == flag and i + 1 < len(args):
                into.append(os.path.join(entry['directory'], args[i + 1]))
                i += 1
                break
            if a.startswith(flag) and len(a) > len(flag):
                into.append(os.path.join(entry['directory'], a[len(flag):]))
                break
        i += 1
    return tuple(os.path.normpath(d) for d in quote), tuple(os.path.normpath(d) for d in dirs)


def system_dirs(compiler):
    """The compiler's own include folders (C++ and C), searched after the
    command's: a name found there is the system's, never the tree's."""
    dirs = []
    for lang in ('c++', 'c'):
        run = subprocess.run([compiler, '-E', '-x', lang, '-', '-v'], input='', capture_output=True, text=True)
        inside = False
        for line in run.stderr.splitlines():
            if line.startswith('#include <...> search starts here:'):
                inside = True
            elif line.startswith('End of search list.'):
                inside = False
            elif inside:
                d = os.path.normpath(line.strip())
                if d not in dirs:
                    dirs.append(d)
    return tuple(dirs)


def tree_headers(top):
    """Every header of the product by its name and by each of its path
    tails ("navbase/fault.h" as well as "fault.h")."""
    index = {}
    for root, subdirs, files in os.walk(top):
        subdirs[:] = [d for d in subdirs if not d.startswith('.') and d != 'build']
        for f in files:
            if f.endswith(('.h', '.hh', '.hpp', '.hxx', '.inc', '.def')):
                path = os.path.join(root, f)
                rel = os.path.relpath(path, top).split('/')
                for i in range(len(rel)):
                    index.setdefault('/'.join(rel[i:]), []).append(path)
    return index


class Scanner:
    def __init__(self, top, compiler):
        self.top = os.path.realpath(top)
        self.system = system_dirs(compiler)
        self.index = None      # built when an include does not resolve
        self.lines = {}        # file -> [(line number, kind, name)]
        self.found = {}        # (search path, name) -> path or None
        self.edges = {}        # (from, to) -> {(file, line, text)}
        self.done = set()      # (file, search key) already followed

    def rel(self, path):
        p = os.path.realpath(path)
        return os.path.relpath(p, self.top) if p.startswith(self.top + os.sep) else None

    def includes(self, path):
        if path not in self.lines:
            out = []
            try:
                with open(path, encoding='utf-8', errors='replace') as f:
                    for n, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m:
                            out.append((n, m.group(1), m.group(2)))
            except OSError:
                pass
            self.lines[path] = out
        return self.lines[path]

    def resolve(self, name, kind, here, search):
        key = (here if kind == '"' else None, search, name)
        if key not in self.found:
            dirs = ([here] if kind == '"' else []) + list(search) + list(self.system)
            hit = None
            for d in dirs:
                p = os.path.join(d, name)
                if os.path.isfile(p):
                    hit = os.path.normpath(p)
                    break
            if hit is None:
                # Not on the command's path (a guarded include, a folder
                # reached by a relative path): the folder of the one product
                # header of that name still tells which layer it reaches.
                if self.index is None:
                    self.index = tree_headers(self.top)
                tail = os.path.normpath(name).lstrip('./')
                hits = [h for h in self.index.get(tail, []) if node_of(os.path.relpath(h, self.top))]
                hit = hits[0] if len(set(node_of(os.path.relpath(h, self.top)) for h in hits)) == 1 else None
            self.found[key] = hit
        return self.found[key]

    def follow(self, path, quote, dirs):
        """Scans one file compiled with the given search path and every tree
        header it reaches."""
        todo = [path]
        while todo:
            f = todo.pop()
            if (f, quote, dirs) in self.done:
                continue
            self.done.add((f, quote, dirs))
            rel = self.rel(f)
            src = node_of(rel) if rel else None
            for n, kind, name in self.includes(f):
                search = (quote + dirs) if kind == '"' else dirs
                hit = self.resolve(name, kind, os.path.dirname(f), search)
                if hit is None:
                    continue
                to_rel = self.rel(hit)
                if to_rel is None:
                    continue
                dst = node_of(to_rel)
                if src and dst and src != dst:
                    self.edges.setdefault((src, dst), set()).add(
                        (rel, n, '#include %s%s%s' % (kind, name, '"' if kind == '"' else '>'), to_rel))
                # Only product headers are followed: test folders are no
                # layer of the product.
                if dst:
                    todo.append(hit)


def main(argv):
    args = [a for a in argv[1:] if not a.startswith('--')]
    table = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'allowed.txt')
    if '--table' in argv:
        table = argv[argv.index('--table') + 1]
        args = [a for a in args if a != table]
    if len(args) != 2:
        raise SystemExit(__doc__)
    top, build = args
    db = os.path.join(build, 'compile_commands.json')
    with open(db, encoding='utf-8') as f:
        entries = json.load(f)
    if not entries:
        print('%s is empty' % db)
        return 1
    first = entries[0].get('arguments') or shlex.split(entries[0]['command'])
    # The build's compiler, behind a launcher such as ccache.
    compiler = next((a for a in first if not os.path.basename(a).startswith(('ccache', 'env')) and '=' not in a),
                    'c++')
    sc = Scanner(top, compiler)
    sources = 0
    nodes = set()
    for e in entries:
        path = os.path.normpath(os.path.join(e['directory'], e['file']))
        rel = sc.rel(path)
        if rel is None or not rel.endswith(SOURCE_SUFFIXES) or node_of(rel) is None:
            continue
        sources += 1
        nodes.add(node_of(rel))
        quote, dirs = include_dirs(e)
        sc.follow(path, quote, dirs)
    if sources == 0:
        print('no product sources in %s' % db)
        return 1

    if '--edges' in argv:
        for (a, b), where in sorted(sc.edges.items()):
            print('%-24s -> %-24s %d' % (a, b, len(where)))
        return 0

    allowed, layers, excepts = read_table(table)
    failed = False
    # The table itself: no edge runs from a lower layer to a higher one.
    rank = {l: i for i, l in enumerate(layers)}
    for a, b in sorted(allowed):
        if a not in rank or b not in rank:
            print('%s: %s -> %s names a folder that no "layer" line orders' % (table, a, b))
            failed = True
        elif rank[a] <= rank[b]:
            print('%s: %s -> %s runs upward: %s is not below %s' % (table, a, b, b, a))
            failed = True
    # An exception reaches upward into one folder of the tree; a downward
    # one would be an ordinary edge and belongs with them.
    for (a, d), n in sorted(excepts.items()):
        b = node_of(d + '/-')
        if a not in rank or b not in rank or not os.path.isdir(os.path.join(top, d)):
            print('%s:%d: except %s -> %s names no layer or no folder of the tree' % (table, n, a, d))
            failed = True
        elif rank[a] >= rank[b]:
            print('%s:%d: except %s -> %s does not run upward: list it as an edge' % (table, n, a, d))
            failed = True
    used = set()
    # Every folder of the product has its place in the order.
    for n in sorted(nodes | {x for e in sc.edges for x in e}):
        if n not in rank:
            print('%s: no "layer" line places the folder %s' % (table, n))
            failed = True
    for (a, b), where in sorted(sc.edges.items()):
        if (a, b) in allowed:
            continue
        excused = set()
        for line in where:
            for (ea, d) in excepts:
                if ea == a and line[3].startswith(d + '/'):
                    excused.add(line)
                    used.add((ea, d))
        where = where - excused
        if not where:
            continue
        failed = True
        print('%s -> %s is not an allowed edge (%d include line%s):' %
              (a, b, len(where), '' if len(where) == 1 else 's'))
        for f, n, text, _ in sorted(where)[:20]:
            print('  %s:%d: %s' % (f, n, text))
    # A stale exception is a hole the next upward include walks through.
    for (a, d), n in sorted(excepts.items()):
        if (a, d) not in used:
            print('%s:%d: except %s -> %s: no include line uses it; remove it' % (table, n, a, d))
            failed = True
    for a, b in sorted(allowed - set(sc.edges)):
        print('note: %s -> %s is allowed but no include line uses it' % (a, b))
    print('%d product sources, %d folder edges' % (sources, len(sc.edges)))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
