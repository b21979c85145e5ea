#!/usr/bin/env bash
# Installs what the Windows cross build and its test run under Wine need, from Debian 12's
# packages: the MinGW-w64 compiler (POSIX threads, for std::thread), 64-bit Wine,
# GoogleTest's sources, and the OpenSSL and Boost headers that the service library is
# compile-checked against. Safe to run again: nothing is fetched when everything is there.
set -euo pipefail

packages=(
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine64
    cmake ninja-build googletest
    libssl-dev libboost1.81-dev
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
        echo "install-windows-tools: need root (or sudo) to install: ${missing[*]}" >&2
        exit 1
    fi
else
    SUDO=
fi

echo "install-windows-tools: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
