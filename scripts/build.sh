#!/usr/bin/env bash
# Configures and builds Taskvale-Zaza into build/ (or the folder given as BUILD_DIR).
# Extra arguments go to the CMake configure step, e.g. -DTASKVALE_SANITIZE=ON.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build_dir" -G Ninja "$@" >/dev/null
cmake --build "$build_dir" --parallel "${TASKVALE_JOBS:-$(nproc)}"
