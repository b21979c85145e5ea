#!/usr/bin/env bash
# Start-up of Taskvale-Zaza on a virtual display, beside another Qt tray program started
# the same way, measured in the same run so that the comparison holds on a noisy machine.
# Prints, per program, the median over the rounds of:
#   tray   ms from the process start until its icon is docked in the tray host (trayer)
#   poll   ms from the process start until the first notification request reaches the
#          sandbox service (Taskvale-Zaza only; the first poll is timed by the program,
#          10 s after start-up when no interval is stored)
#   rss    resident memory in MiB, 15 s after the start, idle in the tray
#
#   bench/desktop/tray_start_bench.sh BUILD_DIR
#
# BENCH_ROUNDS (default 3) sets the rounds; BENCH_TRAY_PEERS (default "qmidinet") names the
# programs to compare with, from Debian's packages, installed here when missing: qmidinet
# is a small Qt 6 tray program; birdtray is Qt 5 and brings Thunderbird along.
set -euo pipefail
build_dir=$(cd "${1:?usage: tray_start_bench.sh BUILD_DIR}" && pwd)
rounds=${BENCH_ROUNDS:-3}
read -r -a peers <<<"${BENCH_TRAY_PEERS:-qmidinet}"
program=$build_dir/taskvale-zaza
sandbox=$build_dir/tools/sandbox/harbolt-sandbox
demo_key=DemoSandboxKey0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN

if ! cmake --build "$build_dir" --target taskvale-zaza harbolt-sandbox >"${TMPDIR:-/tmp}/tray-bench-build.log" 2>&1; then
    cat "${TMPDIR:-/tmp}/tray-bench-build.log" >&2
    exit 1
fi
for peer in "${peers[@]}"; do
    if ! command -v "$peer" >/dev/null; then
        echo "tray bench: installing $peer from Debian's packages"
        sudo=
        [[ $(id -u) -ne 0 ]] && sudo=sudo
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$peer" >/dev/null
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tray-bench.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Xvfb picks a free display and writes its number through descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=:$(head -n1 "$work/display")
trayer --edge top --align right --widthtype request --height 32 --SetDockType true >"$work/trayer.log" 2>&1 &
pids+=($!)
panel=
for _ in $(seq 200); do
    panel=$(xdotool search --onlyvisible --classname '^panel$' 2>/dev/null | head -n1) && [[ -n $panel ]] && break
    sleep 0.05
done
[[ -n $panel ]] || { echo "tray bench: trayer did not start" >&2; exit 1; }
docked_windows() { xwininfo -tree -id "$panel" | grep -c '^ *0x'; }
baseline=$(docked_windows)

HARBOLT_SANDBOX_API_KEY=$demo_key "$sandbox" --folder "$work/sandbox" >"$work/sandbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do grep -q '^listening ' "$work/sandbox.log" 2>/dev/null && break; sleep 0.05; done
service_url=$(sed -n 's/^listening //p' "$work/sandbox.log")
ca_file=$(sed -n 's/^ca-certificate //p' "$work/sandbox.log")

# Runs one program in a fresh profile; prints "tray_ms poll_ms rss_kib".
measure() {
    local name=$1 profile=$work/profile-$RANDOM
    shift
    mkdir -p "$profile/config/Brevant" "$profile/data" "$profile/home"
    printf '{"Software\\\\Brevant\\\\Taskvale": {"API-Key": {"type": "REG_SZ", "data": "%s"}}}\n' "$demo_key" \
        >"$profile/config/Brevant/Taskvale.json"
    local polls_before
    polls_before=$(grep -c ' GET /api/v1/user/notification ' "$work/sandbox.log" || true)
    local start
    start=$(now_ms)
    env -u DBUS_SESSION_BUS_ADDRESS -u SESSION_MANAGER HOME="$profile/home" \
        XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" QT_QPA_PLATFORM=xcb \
        TASKVALE_SERVICE_URL="$service_url" SSL_CERT_FILE="$ca_file" "$@" >"$profile/output.log" 2>&1 &
    local pid=$!
    local tray=-1 poll=-1 rss=-1
    while (($(now_ms) - start < 30000)); do
        if (($(docked_windows) > baseline)); then tray=$(($(now_ms) - start)); break; fi
        sleep 0.005
    done
    if [[ $name == taskvale-zaza ]]; then
        while (($(now_ms) - start < 40000)); do
            local line
            line=$(grep ' GET /api/v1/user/notification ' "$work/sandbox.log" | sed -n "$((polls_before + 1))p")
            if [[ -n $line ]]; then
                # The sandbox stamps each request as seconds.milliseconds since the epoch.
                local stamp
                stamp=$(awk '{ print $2 }' <<<"$line")
                poll=$((10#${stamp/./} - start))
                break
            fi
            sleep 0.02
        done
    fi
    while (($(now_ms) - start < 15000)); do sleep 0.1; done
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo -1)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    # The tray host needs a moment to drop the icon before the next start.
    for _ in $(seq 100); do (($(docked_windows) <= baseline)) && break; sleep 0.02; done
    echo "$tray $poll $rss"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print v[int((NR + 1) / 2)] }'; }

declare -A results
contenders=(taskvale-zaza "${peers[@]}")
for ((round = 1; round <= rounds; round++)); do
    for name in "${contenders[@]}"; do
        if [[ $name == taskvale-zaza ]]; then
            results[$name]+="$(measure "$name" "$program")"$'\n'
        else
            results[$name]+="$(measure "$name" "$name")"$'\n'
        fi
    done
done

printf '%-16s %10s %10s %10s   (median of %d rounds under Xvfb with trayer)\n' program "tray ms" "poll ms" "rss MiB" "$rounds"
for name in "${contenders[@]}"; do
    lines=$(printf '%s' "${results[$name]}" | sed '/^$/d')
    tray=$(awk '{ print $1 }' <<<"$lines" | median)
    poll=$(awk '{ print $2 }' <<<"$lines" | median)
    rss=$(awk '{ print $3 }' <<<"$lines" | median)
    [[ $poll == -1 ]] && poll=-
    rss_mib=$(awk -v k="$rss" 'BEGIN { if (k < 0) print "-"; else printf "%.1f", k / 1024 }')
    printf '%-16s %10s %10s %10s\n' "$name" "$tray" "$poll" "$rss_mib"
done
