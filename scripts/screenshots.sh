#!/usr/bin/env bash
# Takes the README's pictures (docs/*.png): the program as built, on a virtual display
# (Xvfb with the trayer tray host) against the local sandbox service. The desktop tests'
# program drives it: desktop_tests --screenshots DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" --parallel "${TASKVALE_JOBS:-$(nproc)}" --target desktop_tests taskvale-zaza
"$build_dir/tests/desktop/desktop_tests" --screenshots "$root/docs"
