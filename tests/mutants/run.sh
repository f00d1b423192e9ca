#!/usr/bin/env bash
# Applies each one-line break of breaks.list to a scratch copy of the tree,
# rebuilds what the change touches, runs the tests named to catch it and
# says whether one of them failed (caught) or all passed (survived).
#
#   tests/mutants/run.sh [options] [NAME...]
#
# NAME picks breaks by name (a shell pattern: 'views-*'); none runs them all.
#   -l, --list         print the breaks (name, file, tests) and stop
#   -c, --check        only check that each break still applies to its line
#                      (and show the line before and after)
#   -a, --all-tests    run every named test of a break, not up to the first
#                      failure (names every test that catches it)
#   -r, --rev REV      the commit to copy (default HEAD)
#   -o, --logs DIR     keep each break's build and test output in DIR
#   -n, --no-baseline  skip the run of all named tests without a break
#
# Environment: JOBS (build jobs, 4), CTEST_J (test jobs, 6), MUTANT_TIMEOUT
# (seconds a test may take, 600), MUTANTS_TMP (where the scratch folder goes,
# else TMPDIR, else /tmp). The scratch folder (a copy of the commit and one
# build, about 4 GB) goes when the script ends, also on Ctrl-C or a TERM.
set -u -o pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(git -C "$here" rev-parse --show-toplevel) || exit 2
list=$here/breaks.list
jobs=${JOBS:-4}
ctest_j=${CTEST_J:-6}
test_timeout=${MUTANT_TIMEOUT:-600}
rev=HEAD
mode=run
all_tests=0
baseline=1
logs=

usage() { sed -n '2,/^set -u/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//'; }

picked=()
while (($#)); do
    case $1 in
    -l | --list) mode=list ;;
    -c | --check) mode=check ;;
    -a | --all-tests) all_tests=1 ;;
    -n | --no-baseline) baseline=0 ;;
    -r | --rev) rev=${2:?--rev needs a commit}; shift ;;
    -o | --logs) logs=${2:?--logs needs a folder}; shift ;;
    -h | --help) usage; exit 0 ;;
    -*) echo "run.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) picked+=("$1") ;;
    esac
    shift
done

# ---------------------------------------------------------------- the list
# Stanzas of "key: value" lines, one per break, blank lines between them:
# name, what, tests (a ctest regular expression), and either file + sed (a
# sed expression that changes exactly one line of the file) or patch (a
# patch file beside this script, applied with patch -p1); noeffect (why a
# break changes nothing a user can see) sets it apart: not run, not counted
# as a survivor.
declare -A f_what f_file f_sed f_patch f_tests f_noeffect
names=()
lineno=0
current=
fail_list() { echo "breaks.list:$lineno: $*" >&2; exit 2; }
while IFS= read -r line || [[ -n $line ]]; do
    ((lineno++))
    [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
    [[ $line =~ ^([a-z]+):[[:space:]]*(.*)$ ]] || fail_list "not a 'key: value' line"
    key=${BASH_REMATCH[1]} value=${BASH_REMATCH[2]}
    case $key in
    name)
        [[ -n ${f_tests[$value]+x} || " ${names[*]} " == *" $value "* ]] && fail_list "$value named twice"
        current=$value
        names+=("$value")
        ;;
    what | file | sed | patch | tests | noeffect)
        [[ -n $current ]] || fail_list "$key before the first name"
        declare -n field=f_$key
        field[$current]=$value
        unset -n field
        ;;
    *) fail_list "unknown key $key" ;;
    esac
done <"$list"
for n in "${names[@]}"; do
    [[ -n ${f_tests[$n]:-} ]] || { echo "breaks.list: $n names no tests" >&2; exit 2; }
    if [[ -n ${f_patch[$n]:-} ]]; then
        [[ -f $here/${f_patch[$n]} ]] || { echo "breaks.list: $n: no patch ${f_patch[$n]}" >&2; exit 2; }
    elif [[ -z ${f_file[$n]:-} || -z ${f_sed[$n]:-} ]]; then
        echo "breaks.list: $n needs file and sed, or patch" >&2
        exit 2
    fi
done

chosen=()
if ((${#picked[@]})); then
    for p in "${picked[@]}"; do
        found=0
        for n in "${names[@]}"; do
            # shellcheck disable=SC2053
            if [[ $n == $p ]] && [[ " ${chosen[*]} " != *" $n "* ]]; then
                chosen+=("$n")
                found=1
            fi
        done
        ((found)) || { echo "run.sh: no break matches $p" >&2; exit 2; }
    done
else
    chosen=("${names[@]}")
fi

if [[ $mode == list ]]; then
    for n in "${chosen[@]}"; do
        printf '%-34s %s\n%-34s   %s\n%-34s   tests: %s\n' "$n" "${f_what[$n]:-}" "" \
            "${f_file[$n]:-patch ${f_patch[$n]:-}}" "" "${f_tests[$n]}"
        [[ -n ${f_noeffect[$n]:-} ]] && printf '%-34s   no effect: %s\n' "" "${f_noeffect[$n]}"
    done
    exit 0
fi

# ---------------------------------------------------------------- the scratch copy
scratch_parent=${MUTANTS_TMP:-${TMPDIR:-/tmp}}
mkdir -p "$scratch_parent" || exit 2
scratch=$(mktemp -d "$scratch_parent/celvane-mutants.XXXXXX") || exit 2
src=$scratch/src
# The build inside the copy, as in a developer's tree: the compiler cache
# keys paths below the source folder relative to it, so the copy's first
# build is made of cache hits.
build=$src/build
child=

cleanup() {
    trap - EXIT INT TERM HUP
    if [[ -n $child ]]; then
        kill -TERM -- "-$child" 2>/dev/null
        wait "$child" 2>/dev/null
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'echo; echo "run.sh: interrupted; removing $scratch" >&2; exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Runs a command in a session of its own, output to a file, so that an
# interrupt can end it with everything it started (test servers, Xvfb).
run_logged() {
    local out=$1
    shift
    setsid "$@" >"$out" 2>&1 </dev/null &
    child=$!
    wait "$child"
    local rc=$?
    child=
    return $rc
}

mkdir -p "$src" "$scratch/orig" "$scratch/logs"
git -C "$root" archive --format=tar "$rev" | tar -x -C "$src" || { echo "run.sh: cannot copy $rev" >&2; exit 2; }

# Applies break $1 (0 applied, 1 no longer applies: its line has changed).
apply_break() {
    local n=$1
    if [[ -n ${f_patch[$n]:-} ]]; then
        patch -s -p1 -d "$src" --dry-run <"$here/${f_patch[$n]}" >/dev/null 2>&1 || return 1
        patch -s -p1 -d "$src" <"$here/${f_patch[$n]}" >/dev/null
        return
    fi
    local file=$src/${f_file[$n]} keep=$scratch/orig/current
    [[ -f $file ]] || return 1
    cp "$file" "$keep"
    sed -e "${f_sed[$n]}" "$keep" >"$file" 2>/dev/null || { cp "$keep" "$file"; return 1; }
    # exactly one line taken away and at most one put in its place
    local removed added
    removed=$(diff "$keep" "$file" | grep -c '^<')
    added=$(diff "$keep" "$file" | grep -c '^>')
    if [[ $removed != 1 || $added -gt 1 ]]; then
        cp "$keep" "$file"
        return 1
    fi
}

# Puts the file back with a new time, so that the next build makes it again.
revert_break() {
    local n=$1
    if [[ -n ${f_patch[$n]:-} ]]; then
        patch -s -R -p1 -d "$src" <"$here/${f_patch[$n]}" >/dev/null
    else
        cp "$scratch/orig/current" "$src/${f_file[$n]}"
    fi
}

if [[ $mode == check ]]; then
    bad=0
    for n in "${chosen[@]}"; do
        if apply_break "$n"; then
            printf '%-34s applies\n' "$n"
            [[ -z ${f_patch[$n]:-} ]] &&
                diff "$scratch/orig/current" "$src/${f_file[$n]}" | sed -n 's/^</    -/p; s/^>/    +/p'
            revert_break "$n"
        else
            printf '%-34s DOES NOT APPLY\n' "$n"
            bad=1
        fi
    done
    exit $bad
fi

# ---------------------------------------------------------------- build and tests
echo "run.sh: copy of $(git -C "$root" rev-parse --short "$rev") in $scratch; building (JOBS=$jobs)"
if ! run_logged "$scratch/logs/configure.log" cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$build/install" ||
    ! run_logged "$scratch/logs/build.log" cmake --build "$build" -j "$jobs"; then
    tail -30 "$scratch/logs/build.log" "$scratch/logs/configure.log" 2>/dev/null >&2
    echo "run.sh: the unbroken tree does not build" >&2
    exit 2
fi

# The failed tests of a ctest log, one a line.
# (A parameterised test's name is followed by its parameter after blanks.)
failed_tests() { sed -n '/The following tests FAILED:/,$p' "$1" | sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p'; }
# The number of tests a ctest log ran, and of those that failed.
tests_run() { sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$1" | tail -1; }
tests_failed() { sed -n 's/.*, \([0-9]*\) tests* failed out of .*/\1/p' "$1" | tail -1; }

# The tests by number: each break's expression is matched here against the
# names (ctest's own -R takes no more than nine groups, too few for the
# baseline's union of every break's expression).
if ! run_logged "$scratch/logs/tests.log" ctest --test-dir "$build" -N; then
    tail -20 "$scratch/logs/tests.log" >&2
    echo "run.sh: ctest cannot list the tests" >&2
    exit 2
fi
test_names=() test_numbers=()
while read -r number name; do
    test_numbers+=("$number")
    test_names+=("$name")
done < <(sed -n 's/^[[:space:]]*Test[[:space:]]*#\([0-9]*\): \([^ ]*\).*/\1 \2/p' "$scratch/logs/tests.log")
declare -A numbers_of=() broken_before=()
# Each break's tests, leaving out those that fail without a break: they
# cannot catch it, and a failure stops the run at once.
pick_tests() {
    for n in "${chosen[@]}"; do
        local ids= i
        for i in "${!test_names[@]}"; do
            [[ -z ${broken_before[${test_names[$i]}]:-} && ${test_names[$i]} =~ ${f_tests[$n]} ]] &&
                ids+="${ids:+,}${test_numbers[$i]}"
        done
        numbers_of[$n]=$ids
    done
}
pick_tests

run_tests() {   # log, test numbers (a comma-separated list), extra ctest options...
    local log=$1 ids=$2
    shift 2
    run_logged "$log" ctest --test-dir "$build" -I "0,0,0,$ids" -j "$ctest_j" --timeout "$test_timeout" \
        --no-tests=error --output-on-failure "$@"
}

if ((baseline)); then
    declare -A seen=()
    union=
    for n in "${chosen[@]}"; do
        [[ -n ${f_noeffect[$n]:-} ]] && continue
        IFS=, read -r -a list <<<"${numbers_of[$n]}"
        for id in "${list[@]}"; do
            [[ -n ${seen[$id]:-} ]] && continue
            seen[$id]=1
            union+="${union:+,}$id"
        done
    done
    if [[ -n $union ]]; then
        echo "run.sh: the named tests without a break (${#seen[@]} tests)"
        run_tests "$scratch/logs/baseline.log" "$union"
        while read -r t; do [[ -n $t ]] && broken_before[$t]=1; done < <(failed_tests "$scratch/logs/baseline.log")
        if ((${#broken_before[@]})); then
            echo "run.sh: these fail without any break (left out of the runs with one):"
            printf '  %s\n' "${!broken_before[@]}" | sort
            pick_tests
        fi
        if [[ -z $(tests_run "$scratch/logs/baseline.log") ]]; then
            tail -20 "$scratch/logs/baseline.log" >&2
            echo "run.sh: the named tests did not run" >&2
            exit 2
        fi
    fi
fi

declare -A result detail
caught=0 survived=0 other=0 noeffect=0
stop=(--stop-on-failure)
((all_tests)) && stop=()
for n in "${chosen[@]}"; do
    printf '%-34s ' "$n"
    log=$scratch/logs/$n.log
    applied=0
    if [[ -n ${f_noeffect[$n]:-} ]]; then
        result[$n]="no-effect"
        detail[$n]="${f_noeffect[$n]}"
        ((noeffect++))
    elif [[ -z ${numbers_of[$n]} ]]; then
        result[$n]="no-tests"
        detail[$n]="no test (that passes without a break) matches ${f_tests[$n]}"
        ((other++))
    elif ! apply_break "$n"; then
        result[$n]="stale"
        detail[$n]="the break no longer applies to ${f_file[$n]:-${f_patch[$n]}}"
        ((other++))
    elif applied=1 && ! run_logged "$log.build" cmake --build "$build" -j "$jobs"; then
        result[$n]="no-build"
        detail[$n]="the broken tree does not build: $(grep -m1 'error' "$log.build" | cut -c1-160)"
        ((other++))
    else
        run_tests "$log" "${numbers_of[$n]}" "${stop[@]}"
        rc=$?
        catchers=()
        while read -r t; do
            [[ -n $t && -z ${broken_before[$t]:-} ]] && catchers+=("$t")
        done < <(failed_tests "$log")
        ran=$(tests_run "$log")
        if ((${#catchers[@]})); then
            result[$n]="caught"
            detail[$n]="${catchers[*]:0:3}"
            ((${#catchers[@]} > 3)) && detail[$n]+=" (+$((${#catchers[@]} - 3)))"
            ((caught++))
        elif [[ -z $ran ]]; then
            result[$n]="no-tests"
            detail[$n]="ctest ran no test (rc $rc)"
            ((other++))
        elif [[ $(tests_failed "$log") != 0 ]]; then
            result[$n]="unclear"
            detail[$n]="$(tests_failed "$log") tests failed but none could be read from the log"
            ((other++))
        else
            result[$n]="SURVIVED"
            detail[$n]="$ran tests passed"
            ((survived++))
        fi
    fi
    ((applied)) && revert_break "$n"
    printf '%-9s %s\n' "${result[$n]}" "${detail[$n]}"
    if [[ -n $logs ]]; then
        mkdir -p "$logs"
        cp "$log" "$logs/$n.log" 2>/dev/null
        cp "$log.build" "$logs/$n.build.log" 2>/dev/null
    fi
done

echo
echo "run.sh: ${#chosen[@]} breaks: $caught caught, $survived survived, $other neither (stale, not built, no tests, unclear), $noeffect with no effect a user can see"
if [[ -n $logs ]]; then
    cp "$scratch/logs/baseline.log" "$logs/" 2>/dev/null
fi
((survived == 0 && other == 0))
