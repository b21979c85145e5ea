#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ (or FUZZ_BUILD_DIR) and runs each for
# FUZZ_SECONDS (default 30) from its seed corpus in tests/fuzz/corpus/<target>/. New inputs go to
# build-fuzz/corpus/, so the repository's seeds stay as they are. Fails when a target crashes;
# the crashing input is left in build-fuzz/artifacts/ and belongs in a test case.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-30}
targets=(answer_reader notifications_answer upload_answer companies_answer settings_document)

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DTASKVALE_FUZZ=ON >/dev/null
cmake --build "$build_dir" --parallel "${TASKVALE_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

failed=()
for target in "${targets[@]}"; do
    corpus="$build_dir/corpus/$target"
    artifacts="$build_dir/artifacts/$target/"
    mkdir -p "$corpus" "$artifacts"
    echo "fuzz: $target for ${seconds}s"
    if ! "$build_dir/tests/fuzz/fuzz_$target" "$corpus" "$root/tests/fuzz/corpus/$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts" \
        -print_final_stats=1 >"$build_dir/fuzz_$target.log" 2>&1; then
        tail -n 40 "$build_dir/fuzz_$target.log" >&2
        failed+=("$target")
    else
        grep -E "stat::number_of_executed_units|cov:" "$build_dir/fuzz_$target.log" | tail -n 2
    fi
done

if ((${#failed[@]})); then
    echo "fuzz: crashes in ${failed[*]}; inputs in $build_dir/artifacts/" >&2
    exit 1
fi
echo "fuzz: ${#targets[@]} targets ran ${seconds}s each without a crash"
