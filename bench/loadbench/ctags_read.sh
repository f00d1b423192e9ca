#!/usr/bin/env bash
# universal-ctags over every file a load reads, not only the tree's own:
# the engine opens the headers its include paths reach (Qt's, for its
# examples) and ctags never does, so loadbench's ratio counts those
# headers against the engine alone. This runs the parser's cached load
# under strace, takes every regular file under the tree or the include
# paths it opened, and times ctags over the tree's files and over all of
# them, three rounds each. Needs strace (apt-get install strace).
# Usage: bench/loadbench/ctags_read.sh qt | googletest
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
base=${ZORVAN_BASE:-$root/build}
command -v strace > /dev/null || { echo "ctags_read: strace is needed (apt-get install strace)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
qt=/usr/include/x86_64-linux-gnu/qt5
gt=/usr/src/googletest/googletest
case ${1:-qt} in
qt) tree=/usr/lib/x86_64-linux-gnu/qt5/examples/widgets
    args=(-I "$qt" -I "$qt/QtWidgets" -I "$qt/QtGui" -I "$qt/QtCore" -D QT_WIDGETS_LIB -D QT_GUI_LIB
          -D QT_CORE_LIB -D QT_NO_DEBUG -D _REENTRANT "$tree") ;;
googletest) tree=$gt
    args=(-I "$gt/include" -I "$gt" "$gt/src" "$gt/include") ;;
*) echo "ctags_read: no corpus $1" >&2; exit 2 ;;
esac
strace -f -qq -e trace=openat -o "$work/opened" "$base/host/bench/parserbench" "${args[@]}" --only load-cached > /dev/null
find "$tree" -type f \( -name '*.cpp' -o -name '*.cc' -o -name '*.h' \) | sort > "$work/own"
grep -v ENOENT "$work/opened" | grep -o '"/[^"]*"' | tr -d '"' | sort -u | while read -r f; do
    [ -f "$f" ] && case $f in /usr/include/*|"$tree"/*) echo "$f" ;; esac
done | sort -u | comm -13 "$work/own" - > "$work/headers"
cat "$work/own" "$work/headers" > "$work/all"
lines() { xargs cat < "$1" | wc -l; }
echo "tree: $(wc -l < "$work/own") files, $(lines "$work/own") lines; headers the load opened besides: $(wc -l < "$work/headers") files, $(lines "$work/headers") lines"
for set in own all; do
    for round in 1 2 3; do
        /usr/bin/time -f "ctags over $set: %e s, peak %M KB" ctags --languages=C,C++ --langmap=C++:+.cc \
            --language-force=C++ -f "$work/tags" -L "$work/$set" 2>&1 >/dev/null | tail -1
    done
done
