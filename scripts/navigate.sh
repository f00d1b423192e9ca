#!/usr/bin/env bash
# The navigator on a source tree, in one step (make navigate [NAV=tree]):
# writes a project file for the tree into a folder of the user's, then
# starts ruduvoz on it, which parses the tree and shows its class list.
#   navigate.sh [tree]       default: googletest's sources, /usr/src/googletest
# The project's directories are the tree's folders that hold C or C++ files
# (hidden folders left out), its include paths every folder named "include"
# and every folder that holds a "src" or an "include" folder (a library's
# root, where its sources' own includes start). The project file is
# $RUDUVOZ_PROJECTS/<tree's name>.PRJ (default ~/.ruduvoz-projects), its
# folders found anew at each start and what the user set in it kept;
# ruduvoz runs in that folder, so its fault log and profile notes land
# there, never in the tree.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
base=${ZORVAN_BASE:-$here/../build}
ruduvoz=$base/host/bin/ruduvoz
tree=${1:-/usr/src/googletest}

if [ ! -x "$ruduvoz" ]; then
    echo "navigate: $ruduvoz is missing: build the project first (make build)" >&2
    exit 1
fi
if [ -z "${DISPLAY:-}" ]; then
    echo "navigate: the navigator needs a display, and DISPLAY is not set" >&2
    exit 1
fi
if [ ! -d "$tree" ]; then
    echo "navigate: $tree is not a folder" >&2
    exit 1
fi
tree=$(cd "$tree" && pwd -P)
name=$(basename "$tree" | tr -c 'A-Za-z0-9._+\n-' '_')
projects=${RUDUVOZ_PROJECTS:-$HOME/.ruduvoz-projects}
case $projects in /*) ;; *) projects=$PWD/$projects ;; esac
mkdir -p "$projects"
project=$projects/$name.PRJ

# A list is its items, each followed by ";"; its Length the list's size. A
# folder whose name holds ";" cannot be an item: it is left out.
list() { grep -v ';' | tr '\n' ';' || true; }
dirs=$(find "$tree" -name '.*' -prune -o -type f \
           \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' -o -name '*.C' \
              -o -name '*.h' -o -name '*.hh' -o -name '*.hpp' -o -name '*.hxx' \) -printf '%h\n' |
       sort -u | list)
if [ -z "$dirs" ]; then
    echo "navigate: $tree holds no C or C++ file" >&2
    exit 1
fi
includes=$( { find "$tree" -name '.*' -prune -o -type d -name include -print
              find "$tree" -name '.*' -prune -o -type d \( -name src -o -name include \) -printf '%h\n'; } |
           sort -u | list)
# A project made before keeps what the user set in it (the macros and
# include paths added in Project Information, the parse switches, the
# Preferences the navigator keeps there): the tree's folders are found
# again, its include paths join the user's, and the defaults below fill in
# only what the file lacks.
old=$( [ -f "$project" ] && cat "$project" || true )
if [ -n "$old" ]; then
    added=$(sed -n 's/^IncludePaths:List = //p' <<< "$old" | head -n 1)
    includes=$(printf '%s' "$includes$added" | tr ';' '\n' | awk 'NF && !seen[$0]++' | list)
fi
# Each default line whose key the old project lacks (keys are letters and
# a colon).
default() {
    local line
    for line; do
        grep -q -e "^${line%% = *} =" <<< "$old" || printf '%s\n' "$line"
    done
}
{
    printf 'Directories:Length = %d\nDirectories:List = %s\n' "${#dirs}" "$dirs"
    printf 'IncludePaths:Length = %d\nIncludePaths:List = %s\n' "${#includes}" "$includes"
    default 'Macros:Length = 0' 'Macros:List = ' \
            'SourceExtentions:Length = 13' 'SourceExtentions:List = c;cc;cpp;cxx;' \
            'BuildCallTree:on = 1' 'Verbose:on = 0' 'CacheHeaders:on = 1' \
            'CacheHeaderMemory:Length = 1' 'CacheHeaderMemory:List = 4' 'CheckMacroChanges:on = 0' \
            'CLinkage:on = 0' 'CLinkageExtentions:Length = 2' 'CLinkageExtentions:List = c;'
    [ -z "$old" ] || grep -v -E '^(Directories|IncludePaths):' <<< "$old" || true
} > "$project.tmp"
mv "$project.tmp" "$project"
echo "navigate: project $project ($(tr -cd ';' <<< "$dirs" | wc -c) folders of $tree)"

cd "$projects"
exec "$ruduvoz" -project "$project"
