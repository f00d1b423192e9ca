#!/usr/bin/env bash
# The whole load through kstrndb of every real corpus, each set up as a
# user's project is (the host g++'s macros as the project's macros, the
# include paths its build gives), against universal-ctags and against
# "g++ -fsyntax-only" one process per file over the same files, in one run
# each: googletest's sources, this tree's navigator/ and platform/, Qt 5's
# widgets examples with qmake's include paths and macros, Poco's headers.
# Usage: bench/loadbench/corpora.sh [corpus...]   (googletest navigator qt poco)
# LOADBENCH_ROUNDS sets the rounds of each (default 5); LOADBENCH_GXX=0
# leaves g++ out (it takes most of a run's ten minutes) for a quick look.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
base=${ZORVAN_BASE:-$root/build}
bench=("$base/host/bench/loadbench" --real "$base/host/bin/kstrndb" "$base/host/resource/")
export LOADBENCH_ROUNDS=${LOADBENCH_ROUNDS:-5}
gxx=--gxx
[ "${LOADBENCH_GXX:-1}" = 0 ] && gxx=
# The load without the header cache reads every header for each file: on
# Qt and Poco it takes minutes; LOADBENCH_UNCACHED=1 runs it there too.
gt=/usr/src/googletest/googletest
qt=/usr/include/x86_64-linux-gnu/qt5
for corpus in "${@:-googletest navigator qt poco}"; do
    for c in $corpus; do
        echo "== $c"
        case $c in
        googletest)
            "${bench[@]}" --host-macros $gxx -I "$gt/include" -I "$gt" "$gt/src" "$gt/include" ;;
        navigator)
            "${bench[@]}" --host-macros $gxx "$root/navigator" "$root/platform" ;;
        qt)
            LOADBENCH_UNCACHED=${LOADBENCH_UNCACHED:-0} "${bench[@]}" --host-macros $gxx -I "$qt" -I "$qt/QtWidgets" -I "$qt/QtGui" -I "$qt/QtCore" \
                -D QT_WIDGETS_LIB -D QT_GUI_LIB -D QT_CORE_LIB -D QT_NO_DEBUG -D_REENTRANT -fPIC \
                /usr/lib/x86_64-linux-gnu/qt5/examples/widgets ;;
        poco)
            LOADBENCH_UNCACHED=${LOADBENCH_UNCACHED:-0} "${bench[@]}" --host-macros $gxx --ext "h;" -I /usr/include /usr/include/Poco ;;
        *) echo "corpora: no corpus $c" >&2; exit 2 ;;
        esac
    done
done
