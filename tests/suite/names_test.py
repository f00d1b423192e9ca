#!/usr/bin/env python3
"""Every ctest name of the build without blanks.

ctest keeps each test's measured time in Testing/Temporary/CTestCostData.txt
as "<name> <runs> <seconds>" and reads the file back split at blanks: a name
with a blank in it (GoogleTest's parameterised tests end in
"  # GetParam() = ..." unless discovered without pretty values) is never
found again, so its time is never learned and a parallel run may start the
suite's longest tests last.

    names_test.py BUILD_DIR
"""
import json
import os
import subprocess
import sys
import tempfile


def main():
    build = os.path.abspath(sys.argv[1])
    # Listed from a private folder that takes the build's tests in: ctest
    # writes its log into the folder it runs in, and the build's own log is
    # the parallel run's that runs this test.
    with tempfile.TemporaryDirectory(prefix="celvane-test-") as wrap:
        with open(os.path.join(wrap, "CTestTestfile.cmake"), "w") as f:
            f.write('subdirs("%s")\n' % build)
        out = subprocess.run(["ctest", "--show-only=json-v1"], cwd=wrap,
                             capture_output=True, text=True, timeout=300)
    if out.returncode != 0:
        print("ctest --show-only failed:\n" + out.stderr, file=sys.stderr)
        return 1
    tests = json.loads(out.stdout).get("tests", [])
    if len(tests) < 100:
        print("ctest listed %d tests only: the build's tests are not discovered" % len(tests), file=sys.stderr)
        return 1
    blank = [t["name"] for t in tests if any(c.isspace() for c in t["name"])]
    for name in blank:
        print("a blank in the test's name, its cost is never read back: %r" % name, file=sys.stderr)
    print("%d tests listed, %d with a blank in the name" % (len(tests), len(blank)))
    return 1 if blank else 0


if __name__ == "__main__":
    sys.exit(main())
