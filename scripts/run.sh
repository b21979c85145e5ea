#!/usr/bin/env bash
# Builds Taskvale-Zaza and starts it. Arguments go to the program (for example
# -tevraxml FILE for an import run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}

bash "$root/scripts/build.sh"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); Taskvale-Zaza is a tray program and needs a desktop session." >&2
    exit 1
fi
exec "$build_dir/taskvale-zaza" "$@"
