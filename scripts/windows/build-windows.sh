#!/usr/bin/env bash
# Cross-builds the whole program for 64-bit Windows with MinGW-w64, with its test suites:
# build-windows/taskvale-zaza.exe is one static, stripped file with the icon, the manifest
# and the version resource inside; the same commit gives the same bytes in any folder. The
# libraries come from scripts/windows/build-windows-deps.sh (cached; the first run builds
# them from Debian's sources, which takes a while).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${BUILD_DIR:-$root/build-windows}
started=$SECONDS

prefix=$(bash "$root/scripts/windows/build-windows-deps.sh" | tee -a /dev/stderr | sed -n 's/^prefix //p' | tail -1)
[[ -d $prefix ]] || { echo "build-windows: no Windows libraries" >&2; exit 1; }

# The commit's time stands for every time the build would record.
source "$root/scripts/lib/version.bash"
SOURCE_DATE_EPOCH=$(source_date_epoch "$root")
export SOURCE_DATE_EPOCH
cmake -S "$root" -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-program.cmake" \
    -DTASKVALE_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release -DTASKVALE_REPRODUCIBLE=ON "$@" >/dev/null
cmake --build "$build_dir" --parallel "${TASKVALE_JOBS:-$(nproc)}"

exe=$build_dir/taskvale-zaza.exe
echo "build-windows: $exe, $(stat -c %s "$exe") bytes, built after $((SECONDS - started)) s"
