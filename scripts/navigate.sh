#!/usr/bin/env bash
# The navigator on a source tree, in one step (make navigate [NAV=tree]):
# writes a project file for the tree into a folder of the user's, then
# starts ruduvoz on it, which parses the tree and shows its class list.
#   navigate.sh [tree] [-I dir]... [-D name[=value]]...
#   tree: default googletest's sources, /usr/src/googletest
#   -I dir             an include path of the project (also -Idir)
#   -D name[=value]    a macro of the project (also -Dname[=value])
# The project's directories are the tree's folders that hold C or C++ files
# (hidden folders left out), its include paths every folder named "include"
# and every folder that holds a "src" or an "include" folder (a library's
# root, where its sources' own includes start), then those given with -I.
# When the tree's sources include Qt headers and qmake or pkg-config knows
# Qt, its include folders and macros for the modules included are added as
# qmake gives them to a build (said on stderr). The project file is
# $RUDUVOZ_PROJECTS/<tree's name>.PRJ (default ~/.ruduvoz-projects), its
# folders found anew at each start and what the user set in it kept (the
# include paths and macros given before among them); ruduvoz runs in that
# folder, so its fault log and profile notes land there, never in the tree.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
base=${ZORVAN_BASE:-$here/../build}
ruduvoz=$base/host/bin/ruduvoz

usage() { echo "usage: navigate.sh [tree] [-I dir]... [-D name[=value]]..." >&2; exit 2; }
# A path or macro goes to the engine as an item ended by ";": one that
# holds ";" or a line end cannot be one.
item() {
    case $2 in
    *';'* | *$'\n'*) echo "navigate: $1 \"$2\" holds \";\" or a line end, which a project's list cannot hold" >&2
                      exit 2 ;;
    '') echo "navigate: $1 needs a value" >&2; usage ;;
    esac
}
tree='' given_includes=() given_macros=()
while [ $# -gt 0 ]; do
    case $1 in
    -I) [ $# -ge 2 ] || usage; item -I "$2"; given_includes+=("$2"); shift 2 ;;
    -I*) item -I "${1#-I}"; given_includes+=("${1#-I}"); shift ;;
    -D) [ $# -ge 2 ] || usage; item -D "$2"; given_macros+=("$2"); shift 2 ;;
    -D*) item -D "${1#-D}"; given_macros+=("${1#-D}"); shift ;;
    -h | --help) usage ;;
    -*) echo "navigate: unknown option $1" >&2; usage ;;
    *) [ -z "$tree" ] || { echo "navigate: one tree only ($tree, $1)" >&2; usage; }
       tree=$1; shift ;;
    esac
done
tree=${tree:-/usr/src/googletest}
# Include paths as absolute folders: ruduvoz and its engine run elsewhere.
for i in "${!given_includes[@]}"; do
    dir=${given_includes[$i]}
    if [ ! -d "$dir" ]; then
        echo "navigate: -I $dir is not a folder" >&2
        exit 1
    fi
    given_includes[$i]=$(cd "$dir" && pwd -P)
done
for m in "${given_macros[@]}"; do
    case ${m%%=*} in
    '' | [0-9]* | *[!A-Za-z0-9_]*) echo "navigate: -D $m: \"${m%%=*}\" is not a macro name" >&2; exit 2 ;;
    esac
done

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
list() { grep -v -e ';' -e '^$' | tr '\n' ';' || true; }
dirs=$(find "$tree" -name '.*' -prune -o -type f \
           \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' -o -name '*.C' \
              -o -name '*.h' -o -name '*.hh' -o -name '*.hpp' -o -name '*.hxx' \) -printf '%h\n' |
       sort -u | list)
if [ -z "$dirs" ]; then
    echo "navigate: $tree holds no C or C++ file" >&2
    exit 1
fi
# A tree of headers alone (a library's installed headers, /usr/include/Poco)
# has no source file to read: its headers are read as the sources, and
# where they include each other by the tree's name ("Poco/Mutex.h"), the
# folder above the tree is where those includes start.
header_exts='' above=''
if [ -z "$(find "$tree" -name '.*' -prune -o -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' \
               -o -name '*.cxx' -o -name '*.C' \) -print -quit)" ]; then
    header_exts='h;hh;hpp;hxx;'
    below=$(basename "$tree")
    if [ "$tree" != / ] && find "$tree" -name '.*' -prune -o -type f \( -name '*.h' -o -name '*.hh' -o -name '*.hpp' \
               -o -name '*.hxx' \) -print0 |
           xargs -0 -r grep -l -q -F -e "<$below/" -e "\"$below/" 2> /dev/null; then
        above=$(dirname "$tree")
    fi
    echo "navigate: $tree holds headers but no source file: its headers are read as the sources" \
         "(source extensions h, hh, hpp, hxx)${above:+, and $above is an include path, as they include \"$below/...\"}" >&2
fi
includes=$( { [ -z "$above" ] || printf '%s\n' "$above"
              find "$tree" -name '.*' -prune -o -type d -name include -print
              find "$tree" -mindepth 1 -name '.*' -prune -o -type d \( -name src -o -name include \) -printf '%h\n'; } |
           sort -u | list)
includes+=$(printf '%s\n' "${given_includes[@]}" | list)
macros=$(printf '%s\n' "${given_macros[@]}" | list)

# Qt: the folder of its headers as qmake tells it, else as pkg-config does.
qt_headers() {
    local d=''
    if command -v qmake > /dev/null 2>&1; then
        d=$(qmake -query QT_INSTALL_HEADERS 2> /dev/null || true)
    fi
    if [ ! -d "$d/QtCore" ] && command -v pkg-config > /dev/null 2>&1; then
        d=$(pkg-config --variable=includedir Qt5Core 2> /dev/null || true)
    fi
    [ -d "$d/QtCore" ] && printf '%s\n' "$d"
}
# The names the tree's sources include in angle brackets that look like
# Qt's (<QWidget>, <QtWidgets/QWidget>, <qwidget.h>, <QtWidgets>).
qt_included=$(find "$tree" -name '.*' -prune -o -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' \
                  -o -name '*.cxx' -o -name '*.C' -o -name '*.h' -o -name '*.hh' -o -name '*.hpp' -o -name '*.hxx' \) \
                  -print0 |
              xargs -0 -r grep -h -o -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*<[Qq][^>]*>' 2> /dev/null |
              sed -E 's/.*<([^>]*)>/\1/' | sort -u || true)
if [ -n "$qt_included" ]; then
    if qt=$(qt_headers); then
        # The modules whose folders hold a header included, each with the
        # modules it builds on; in qmake's order (a module before those it
        # builds on), each one's folder and its QT_<MODULE>_LIB.
        declare -A needs=([Widgets]="Gui Core" [Gui]="Core" [PrintSupport]="Widgets Gui Core"
                          [OpenGL]="Widgets Gui Core" [Sql]="Core" [Network]="Core" [Xml]="Core"
                          [Concurrent]="Core" [DBus]="Core" [Test]="Core" [Core]="")
        declare -A used=()
        while IFS= read -r name; do
            first=${name%%/*}
            if [ "$first" != "$name" ] && [ -d "$qt/$first" ]; then
                used[${first#Qt}]=1
                continue
            fi
            for dir in "$qt"/Qt*/; do
                dir=${dir%/}
                if [ -f "$dir/$name" ]; then
                    used[${dir##*/Qt}]=1
                    break
                fi
            done
        done <<< "$qt_included"
        for m in "${!used[@]}"; do
            for n in ${needs[$m]-Core}; do used[$n]=1; done
        done
        qt_dirs=("$qt") qt_macros=(QT_NO_DEBUG)
        for m in PrintSupport OpenGL Widgets Gui Network Sql Xml Concurrent DBus Test; do
            [ -z "${used[$m]-}" ] || { qt_dirs+=("$qt/Qt$m"); qt_macros+=("QT_$(tr a-z A-Z <<< "$m")_LIB"); }
            unset "used[$m]"
        done
        # Modules the table does not know build on Qt Core at least.
        for m in "${!used[@]}"; do
            [ "$m" = Core ] && continue
            qt_dirs+=("$qt/Qt$m"); qt_macros+=("QT_$(tr a-z A-Z <<< "$m")_LIB")
        done
        if [ -n "${used[Core]-}" ]; then
            qt_dirs+=("$qt/QtCore"); qt_macros+=(QT_CORE_LIB)
        fi
        if [ ${#qt_dirs[@]} -gt 1 ]; then
            qt_macros+=(_REENTRANT)
            includes+=$(printf '%s\n' "${qt_dirs[@]}" | list)
            macros+=$(printf '%s\n' "${qt_macros[@]}" | list)
            echo "navigate: the sources include Qt headers: added the include paths ${qt_dirs[*]} and the macros ${qt_macros[*]}" >&2
        fi
    elif grep -q -E '^Q(Application|Object|Widget|String|t[A-Z][A-Za-z]+(/|$))' <<< "$qt_included"; then
        echo "navigate: the sources include Qt headers, but neither qmake nor pkg-config knows where Qt is: give its folders with -I" >&2
    fi
fi
# A project made before keeps what the user set in it (the macros and
# include paths added in Project Information, the parse switches, the
# Preferences the navigator keeps there): the tree's folders are found
# again, its include paths join the user's, and the defaults below fill in
# only what the file lacks.
old=$( [ -f "$project" ] && cat "$project" || true )
# Each item once, the first of its kind kept (the tree's, then those given
# and found, then those the project had).
once() { tr ';' '\n' | awk 'NF && !seen[$0]++' | list; }
if [ -n "$old" ]; then
    added=$(sed -n 's/^IncludePaths:List = //p' <<< "$old" | head -n 1)
    includes=$(printf '%s' "$includes$added" | once)
    had=$(sed -n 's/^Macros:List = //p' <<< "$old" | head -n 1)
    macros=$(printf '%s' "$macros$had" | once)
else
    includes=$(printf '%s' "$includes" | once)
    macros=$(printf '%s' "$macros" | once)
fi
# Each default line whose key the old project lacks (keys are letters and
# a colon).
default() {
    local line
    for line; do
        case $header_exts,$line in ?*,SourceExtentions:*) continue ;; esac
        grep -q -e "^${line%% = *} =" <<< "$old" || printf '%s\n' "$line"
    done
}
{
    printf 'Directories:Length = %d\nDirectories:List = %s\n' "${#dirs}" "$dirs"
    printf 'IncludePaths:Length = %d\nIncludePaths:List = %s\n' "${#includes}" "$includes"
    printf 'Macros:Length = %d\nMacros:List = %s\n' "${#macros}" "$macros"
    # A tree of headers alone reads its headers whatever extensions the
    # project had: the user's are kept, the header ones joined to them.
    if [ -n "$header_exts" ]; then
        exts=$(sed -n 's/^SourceExtentions:List = //p' <<< "$old" | head -n 1)
        exts=$(printf '%s' "${exts:-c;cc;cpp;cxx;}$header_exts" | once)
        printf 'SourceExtentions:Length = %d\nSourceExtentions:List = %s\n' "${#exts}" "$exts"
    fi
    default 'SourceExtentions:Length = 13' 'SourceExtentions:List = c;cc;cpp;cxx;' \
            'BuildCallTree:on = 1' 'Verbose:on = 0' 'CacheHeaders:on = 1' \
            'CacheHeaderMemory:Length = 1' 'CacheHeaderMemory:List = 4' 'CheckMacroChanges:on = 0' \
            'CLinkage:on = 0' 'CLinkageExtentions:Length = 2' 'CLinkageExtentions:List = c;'
    [ -z "$old" ] || grep -v -E "^(Directories|IncludePaths|Macros${header_exts:+|SourceExtentions}):" <<< "$old" || true
} > "$project.tmp"
mv "$project.tmp" "$project"
echo "navigate: project $project ($(tr -cd ';' <<< "$dirs" | wc -c) folders of $tree)"

cd "$projects"
exec "$ruduvoz" -project "$project"
