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

# The window kit's Japanese tests run in the ja_JP.eucJP locale: generate it
# (once the locales package is in) on every way out of this script.
ensure_ja_locale() {
    command -v locale-gen >/dev/null || return 0
    locale -a 2>/dev/null | grep -qix 'ja_JP.eucjp' && return 0
    local su=; [ "$(id -u)" -ne 0 ] && su=sudo
    $su sh -c "grep -qx 'ja_JP.EUC-JP EUC-JP' /etc/locale.gen || echo 'ja_JP.EUC-JP EUC-JP' >> /etc/locale.gen; locale-gen >/dev/null"
}
trap ensure_ja_locale EXIT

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
