#!/usr/bin/env bash
# Builds Taskvale-Zaza and runs its whole test suite.
#   --sanitize   build into build-asan with AddressSanitizer and UndefinedBehaviorSanitizer
#                and run the suite there (the groups that need a real display excepted)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

sanitize=0
if [[ "${1:-}" == "--sanitize" ]]; then
    sanitize=1
    shift
fi

ctest_args=(--output-on-failure --parallel "${TASKVALE_JOBS:-$(nproc)}" --timeout 600)
if ((sanitize)); then
    export BUILD_DIR=${BUILD_DIR:-$root/build-asan}
    # The benchmarks measure the plain build; under the sanitizers they would only cost time.
    bash "$root/scripts/build.sh" -DTASKVALE_SANITIZE=ON -DTASKVALE_BUILD_BENCH=OFF "$@"
    ctest_args+=(--label-exclude desktop)
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
else
    export BUILD_DIR=${BUILD_DIR:-$root/build}
    bash "$root/scripts/build.sh" "$@"
fi

cd "$BUILD_DIR"
QT_QPA_PLATFORM=offscreen ctest "${ctest_args[@]}"
