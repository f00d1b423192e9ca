#!/usr/bin/env python3
"""Writes a tree of C++ modules for the parser bench: shared headers with
macros and base classes, and per module a header of classes (members, inline
functions) and a source of out-of-line functions whose bodies make calls."""
import os
import sys

def main():
    out = sys.argv[1]
    modules = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    classes = int(sys.argv[3]) if len(sys.argv) > 3 else 6
    os.makedirs(os.path.join(out, 'include'), exist_ok=True)
    with open(os.path.join(out, 'include', 'common.h'), 'w') as f:
        f.write('#ifndef COMMON_H\n#define COMMON_H\n#define MAX_ITEMS 64\n'
                '#define CHECK(x) ((x) ? 1 : 0)\n#define VERSION 0x0400\n'
                'typedef unsigned long Handle;\n'
                'class Object {\npublic:\n    Object();\n    virtual ~Object();\n'
                '    virtual int kind() const;\n    Handle handle() const { return h; }\n'
                'protected:\n    Handle h;\n};\n#endif\n')
    for m in range(modules):
        d = os.path.join(out, 'mod%03d' % m)
        os.makedirs(d, exist_ok=True)
        h = []
        h.append('#ifndef MOD%03d_H\n#define MOD%03d_H\n#include <common.h>\n' % (m, m))
        for c in range(classes):
            n = 'C%03d_%d' % (m, c)
            h.append('class %s : public Object {\npublic:\n    %s(int size);\n    ~%s();\n' % (n, n, n))
            for k in range(6):
                h.append('    int get%d() const { return v%d; }\n' % (k, k))
                h.append('    void set%d(int x);\n' % k)
            h.append('    int run(const %s &other, int depth);\nprivate:\n' % n)
            for k in range(6):
                h.append('    int v%d;\n' % k)
            h.append('    char buffer[MAX_ITEMS];\n};\n\n')
        h.append('#endif\n')
        with open(os.path.join(d, 'mod%03d.h' % m), 'w') as f:
            f.write(''.join(h))
        s = ['#include "mod%03d.h"\n\n' % m]
        for c in range(classes):
            n = 'C%03d_%d' % (m, c)
            s.append('%s::%s(int size) {\n    v0 = size;\n    v1 = v2 = v3 = v4 = v5 = 0;\n}\n\n' % (n, n))
            s.append('%s::~%s() {\n}\n\n' % (n, n))
            for k in range(6):
                s.append('void %s::set%d(int x) {\n#if VERSION >= 0x0400\n    v%d = CHECK(x) + x * 2;\n'
                         '#else\n    v%d = x;\n#endif\n}\n\n' % (n, k, k, k))
            s.append('int %s::run(const %s &other, int depth) {\n    int total = 0;\n    int i;\n'
                     '    for (i = 0; i < depth; i++) {\n        total += other.get0() + get1();\n'
                     '        set2(total %% 7);\n        if (total > 1000)\n            break;\n    }\n'
                     '    %s *copy = new %s(total);\n    total += copy->get3();\n    delete copy;\n'
                     '    return total;\n}\n\n' % (n, n, n, n))
        with open(os.path.join(d, 'mod%03d.cpp' % m), 'w') as f:
            f.write(''.join(s))

if __name__ == '__main__':
    main()
