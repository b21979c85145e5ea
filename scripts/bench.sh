#!/usr/bin/env bash
# Builds the benchmarks into build/ (or BUILD_DIR) and runs them; they print figures and
# assert nothing. Each entry of `benches` is a program path relative to the build folder,
# followed by its arguments. BENCH_UPLOAD_MIB sets the size of the upload benchmark's file.
# The request benchmark also runs the notifications request through squid (installed by
# scripts/install-deps.sh), beside curl through the same squid.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}

benches=(
    "bench/service/notifications_parse_bench"
    "bench/service/service_request_bench"
    "bench/shell/startup_bench"
    "bench/shell/shell_poll_bench"
    "bench/shell/shell_poll_soak"
    "bench/shell/log_cost_bench"
    "bench/shell/answer_memory_bench"
    "bench/shell/list_memory_bench"
)

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build_dir" -G Ninja >/dev/null
targets=()
for bench in "${benches[@]}"; do
    program=${bench%% *}
    targets+=("${program##*/}")
done
cmake --build "$build_dir" --parallel "${TASKVALE_JOBS:-$(nproc)}" --target "${targets[@]}"

for bench in "${benches[@]}"; do
    echo "== $bench"
    # Word splitting is wanted: an entry is a program and its arguments.
    # shellcheck disable=SC2086
    "$build_dir"/$bench
done

# Start-up to the tray and idle memory on a virtual display, beside another Qt tray program.
echo "== bench/desktop/tray_start_bench.sh"
bash "$root/bench/desktop/tray_start_bench.sh" "$build_dir"
