#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt. Idempotent:
# when every package is already installed it does nothing, so it is cheap to
# run before every build.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# A developer's clone takes the project's commit hooks (a subject's length).
if git -C "$here/.." rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$here/.." config core.hooksPath .githooks || true
fi
mapfile -t pkgs < <(grep -v '^\s*#' "$here/packages.txt" | sed 's/\s.*//' | grep -v '^$')

# The locales the tests run in, generated (once the locales package is in)
# on every way out of this script: ja_JP.eucJP for the window kit's
# Japanese tests, en_US.UTF-8 for the navigator's windows in the locale of
# a desktop user. Only the missing ones are made, the others left as they
# are: a program running meanwhile keeps finding its locale.
ensure_locales() {
    command -v locale-gen >/dev/null || return 0
    local su=; [ "$(id -u)" -ne 0 ] && su=sudo
    local entry name codeset missing=0
    for entry in 'ja_JP.EUC-JP EUC-JP' 'en_US.UTF-8 UTF-8'; do
        name=${entry%%.*} codeset=${entry##* }
        # locale -a writes a codeset in lower case without dashes (eucjp, utf8).
        codeset=$(echo "$codeset" | tr 'A-Z' 'a-z' | tr -d -)
        locale -a 2>/dev/null | grep -qix "$name.$codeset" && continue
        missing=1
        $su sh -c "grep -qx '$entry' /etc/locale.gen || echo '$entry' >> /etc/locale.gen"
    done
    [ "$missing" -eq 0 ] || $su locale-gen --keep-existing >/dev/null
}
trap ensure_locales EXIT

missing=()
for p in "${pkgs[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all ${#pkgs[@]} packages present"
    exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
    SUDO=sudo
else
    SUDO=
fi
echo "setup: installing ${#missing[@]} packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
echo "setup: done"
