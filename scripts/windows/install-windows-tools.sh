#!/usr/bin/env bash
# Installs what the Windows build and its runs under Wine need, from Debian 12's packages:
# the MinGW-w64 compiler (POSIX threads, for std::thread), 64-bit Wine, GoogleTest's sources,
# Boost's headers (they serve every platform), NSIS for the installer, wixl and msitools
# for the MSI package (faketime gives them the commit's time), osslsigncode to sign them,
# Python for the executable's checksum, Qt's lrelease for the translations, the virtual
# display, input and screenshot tools
# with a font and the German locale's sources for the runs as a user, and squid (a proxy; Python serves its configuration
# script) for the runs behind a proxy, with an MIT Kerberos realm of the run's own for the proxy's
# sign-in (Wine's SSPI uses the host's MIT libraries). Safe to run again:
# nothing is fetched when everything is there.
set -euo pipefail

packages=(
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine64 nsis wixl msitools faketime osslsigncode python3 squid xvfb xauth xdotool imagemagick
    fonts-dejavu-core locales krb5-kdc krb5-admin-server krb5-user libgssapi-krb5-2
    cmake ninja-build googletest qt6-l10n-tools
    libboost1.81-dev
)

bash "$(dirname "$0")/../apt-install.sh" "${packages[@]}"
