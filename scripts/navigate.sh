#!/usr/bin/env bash
# The navigator on a source tree, in one step (make navigate [NAV=tree]):
# writes a project file for the tree into a folder of the user's, then
# starts ruduvoz on it, which parses the tree and shows its class list.
#   navigate.sh [tree]       default: googletest's sources, /usr/src/googletest
# The project's directories are the tree's folders that hold C or C++ files
# (hidden folders left out), its include paths every folder named "include"
# and every folder that holds a "src" or an "include" folder (a library's
# root, where its sources' own includes start). The project file is
# $RUDUVOZ_PROJECTS/<tree's name>.PRJ (default ~/.ruduvoz-projects), made
# anew at each start; ruduvoz runs in that folder, so its fault log and
# profile notes land there, never in the tree.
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
{
    printf 'Directories:Length = %d\nDirectories:List = %s\n' "${#dirs}" "$dirs"
    printf 'IncludePaths:Length = %d\nIncludePaths:List = %s\n' "${#includes}" "$includes"
    printf 'Macros:Length = 0\nMacros:List = \n'
    printf 'SourceExtentions:Length = 13\nSourceExtentions:List = c;cc;cpp;cxx;\n'
    printf 'BuildCallTree:on = 1\nVerbose:on = 0\nCacheHeaders:on = 1\n'
    printf 'CacheHeaderMemory:Length = 1\nCacheHeaderMemory:List = 4\nCheckMacroChanges:on = 0\n'
    printf 'CLinkage:on = 0\nCLinkageExtentions:Length = 2\nCLinkageExtentions:List = c;\n'
} > "$project.tmp"
mv "$project.tmp" "$project"
echo "navigate: project $project ($(tr -cd ';' <<< "$dirs" | wc -c) folders of $tree)"

cd "$projects"
exec "$ruduvoz" -project "$project"
