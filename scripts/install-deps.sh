#!/usr/bin/env bash
# Installs what building and testing Taskvale-Zaza needs, from Debian 12's packages.
# Safe to run again: apt-get skips what is already there, and the package lists are
# only refreshed when something is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libboost1.81-dev libboost-json1.81-dev
    libssl-dev openssl
    libinih-dev
    libgtest-dev libgmock-dev googletest
    clang libclang-rt-14-dev
    curl ca-certificates
    xvfb xauth trayer xdotool x11-utils imagemagick
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
    if command -v sudo >/dev/null; then SUDO=sudo; else
        echo "install-deps: need root (or sudo) to install: ${missing[*]}" >&2
        exit 1
    fi
else
    SUDO=
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
