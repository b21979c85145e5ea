#!/usr/bin/env bash
# Builds the Debian package taskvale-zaza_<version>_<architecture>.deb in build-deb/ (or the
# folder given as BUILD_DIR) and prints its path as the last line. The program is built as
# Debian builds its packages: installed under /usr, with dpkg-buildflags' hardening flags,
# stripped, and with Depends computed by dpkg-shlibdeps. The same commit gives the same
# bytes in any folder (scripts/reproducible.sh). Extra arguments go to the CMake
# configure step, e.g. -DTASKVALE_SERVICE_URL=https://harbolt.example.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${BUILD_DIR:-$root/build-deb}
cd "$root"

bash scripts/install-deps.sh
bash scripts/apt-install.sh dpkg-dev file

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# The commit's time stands for every time the build would record (file times in the
# package, rcc's resource times), so the same commit gives the same package.
source scripts/lib/version.bash
SOURCE_DATE_EPOCH=$(source_date_epoch "$root")
export SOURCE_DATE_EPOCH
cmake -S . -B "$build_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr -DTASKVALE_BUILD_TESTS=OFF -DTASKVALE_REPRODUCIBLE=ON \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "$@" >/dev/null
cmake --build "$build_dir" --parallel "${TASKVALE_JOBS:-$(nproc)}"

version=$(program_version "$build_dir")
rm -f "$build_dir"/taskvale-zaza_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
package=$(ls "$build_dir"/taskvale-zaza_"$version"_*.deb)
echo "$package"
