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

bash "$(dirname "$0")/apt-install.sh" "${packages[@]}"
