#!/usr/bin/env bash
# Cross-builds the program and its test suites for Windows (scripts/windows/build-windows.sh) and
# runs the suites under Wine, in a throwaway prefix, against the real Windows APIs. The last
# line is "windows: N passed, N failed"; the exit status is non-zero when a test failed or
# nothing ran.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${BUILD_DIR:-$root/build-windows}
started=$SECONDS

BUILD_DIR=$build_dir bash "$root/scripts/windows/build-windows.sh"
echo "wine-tests: built after $((SECONDS - started)) s"

# Wine makes no top-level window without a display, and the program's single-instance
# window is one, so the suites run on a virtual display. It must be there before the prefix
# starts: Wine's desktop process keeps the display driver it started with.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -s $display_file ]] && break; sleep 0.1; done
[[ -s $display_file ]] || { kill "$xvfb" 2>/dev/null; echo "wine-tests: the virtual display did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$display_file")
rm -f "$display_file"
source "$root/scripts/lib/wine-prefix.bash"
trap 'kill "$xvfb" 2>/dev/null || true; wine_prefix_cleanup' EXIT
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
