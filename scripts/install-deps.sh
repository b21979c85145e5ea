#!/usr/bin/env bash
# Installs what building and testing Taskvale-Zaza needs, from Debian 12's packages.
# Safe to run again: apt-get skips what is already there, and the package lists are
# only refreshed when something is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-l10n-tools libgl-dev
    libboost1.81-dev libboost-json1.81-dev
    libssl-dev openssl
    libgtest-dev libgmock-dev googletest
    clang libclang-rt-14-dev
    curl ca-certificates
    squid
    libkrb5-dev krb5-kdc krb5-admin-server krb5-user gss-ntlmssp
    libglib2.0-dev gsettings-desktop-schemas
    libsecret-1-dev gnome-keyring
    xvfb xauth trayer xdotool x11-utils imagemagick
    dbus at-spi2-core python3-pyatspi
)

bash "$(dirname "$0")/apt-install.sh" "${packages[@]}"
