#!/usr/bin/env bash
# Cross-builds the Windows side (tests/windows-cross) with MinGW-w64 and runs its tests
# under Wine: registry, DPAPI, shell start and the import file's sharing, against the
# real Windows APIs. Wine runs in a throwaway prefix in a temporary folder, removed at
# the end. The last line is "windows: N passed, N failed"; the exit status is non-zero
# when a test failed or nothing ran.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-windows}
started=$SECONDS

bash "$root/scripts/install-windows-tools.sh"
echo "wine-tests: tools ready after $((SECONDS - started)) s"

cmake -S "$root/tests/windows-cross" -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build_dir" --parallel 2
echo "wine-tests: built after $((SECONDS - started)) s"

# Debian's wine64 keeps its programs out of PATH.
export PATH="$PATH:/usr/lib/wine"
scratch=$(mktemp -d)
mkdir -p "$scratch/tmp"
# TMPDIR keeps the server's socket folder in the scratch folder too.
export WINEPREFIX="$scratch/prefix" TMPDIR="$scratch/tmp" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# A persistent server saves each test's start from setting Wine up again. Wine's own
# background programs keep whatever output they were started with open, so they get none.
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
wine64 wineboot --init </dev/null >/dev/null 2>&1
echo "wine-tests: Wine prefix ready after $((SECONDS - started)) s"

status=0
ctest --test-dir "$build_dir" --output-on-failure --timeout 300 --parallel 2 | tee "$scratch/ctest.log" ||
    status=$?
echo "wine-tests: tests done after $((SECONDS - started)) s"

summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$scratch/ctest.log" || true)
if [[ -z $summary ]]; then
    echo "windows: 0 passed, 0 failed"
    exit 1
fi
read -r failed total < <(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/' <<<"$summary")
echo "windows: $((total - failed)) passed, $failed failed"
if ((status == 0 && (failed > 0 || total == 0))); then
    status=1
fi
exit "$status"
