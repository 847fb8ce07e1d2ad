#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing.
# Silent when everything is there; `apt-get update` runs only when something
# must be installed. Set BURROW_SKIP_DEPS=1 to skip the check (for a machine
# whose packages come from elsewhere).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
list="$here/packages.txt"

[[ "${BURROW_SKIP_DEPS:-0}" == 1 ]] && exit 0

mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$list" | grep -v '^$')

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "deps: dpkg-query not found: this is not a Debian system, so the packages cannot be checked." >&2
    echo "deps: install these (or their equivalents) yourself, then rerun with BURROW_SKIP_DEPS=1:" >&2
    echo "      ${wanted[*]}" >&2
    exit 1
fi

missing=()
for pkg in "${wanted[@]}"; do
    status="$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null || true)"
    [[ "$status" == ii* ]] || missing+=("$pkg")
done
((${#missing[@]} == 0)) && exit 0

echo "deps: installing missing Debian packages: ${missing[*]}"

apt_env=(env DEBIAN_FRONTEND=noninteractive)
apt_opts=(-y -q --no-install-recommends -o DPkg::Lock::Timeout=300)
if [[ "$(id -u)" == 0 ]]; then
    run=("${apt_env[@]}")
elif command -v sudo >/dev/null 2>&1; then
    # Without a terminal there is nobody to type a password: fail at once instead of hanging.
    if [[ -t 0 ]]; then run=(sudo "${apt_env[@]}"); else run=(sudo -n "${apt_env[@]}"); fi
else
    run=()
fi

fail() {
    echo "deps: could not install the missing packages ($1)." >&2
    echo "deps: install them as root (or with sudo), then rerun:" >&2
    echo "      apt-get install -y ${missing[*]}" >&2
    exit 1
}

((${#run[@]} > 0)) || fail "not root and no sudo"
"${run[@]}" apt-get update -q >/dev/null || fail "apt-get update failed"
"${run[@]}" apt-get install "${apt_opts[@]}" "${missing[@]}" || fail "apt-get install failed"

still=()
for pkg in "${missing[@]}"; do
    status="$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null || true)"
    [[ "$status" == ii* ]] || still+=("$pkg")
done
if ((${#still[@]} > 0)); then
    missing=("${still[@]}")
    fail "still missing after apt-get"
fi
echo "deps: done."
