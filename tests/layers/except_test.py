#!/usr/bin/env python3
"""The table's "except" lines against the real tree: the shipped table
passes; without its exception the client's include of the RPC options
fails; an exception that names another folder of the server, that gives
no reason, or that runs downward does not let that include through.

Run: except_test.py SOURCE_DIR BUILD_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, 'layers_test.py')
EXCEPT = re.compile(r'^except .*$', re.M)


def run(top, build, table):
    r = subprocess.run([sys.executable, SCRIPT, top, build, '--table', table],
                       capture_output=True, text=True, timeout=300)
    return r.returncode, r.stdout + r.stderr


def main(argv):
    top, build = argv[1:3]
    with open(os.path.join(HERE, 'allowed.txt'), encoding='utf-8') as f:
        shipped = f.read()
    if not EXCEPT.search(shipped):
        print('allowed.txt has no "except" line')
        return 1
    work = tempfile.mkdtemp(prefix='celvane-test-layers-')
    failed = False
    try:
        cases = [
            # name, table, passes, text the output must hold
            ('shipped table', shipped, True, ''),
            ('no exception', EXCEPT.sub('', shipped), False,
             'platform/zpxapi/src/zpxKeys.cpp'),
            ('another folder', EXCEPT.sub('except platform/zpxapi -> target/server/brokd: other', shipped),
             False, 'platform/zpxapi/src/zpxKeys.cpp'),
            ('no reason', EXCEPT.sub('except platform/zpxapi -> target/server/rpc:', shipped), False,
             'gives no reason'),
            ('downward', EXCEPT.sub('except target -> platform/dorn: below', shipped), False,
             'does not run upward'),
        ]
        for name, text, passes, want in cases:
            table = os.path.join(work, 'allowed.txt')
            with open(table, 'w', encoding='utf-8') as f:
                f.write(text)
            rc, out = run(top, build, table)
            if (rc == 0) != passes or want not in out:
                failed = True
                print('%s: exit %d, wanted %s%s\n%s' % (name, rc, 'a pass' if passes else 'a failure',
                                                       ' naming "%s"' % want if want else '', out))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
