#!/usr/bin/env bash
# Start-up of Taskvale-Zaza on a virtual display, beside another Qt tray program started
# the same way, measured in the same run so that the comparison holds on a noisy machine.
# Prints, per program, the median over the rounds of:
#   tray   ms from the process start until its icon is docked in the tray host (trayer)
#   poll   ms from the process start until the first notification request reaches the
#          sandbox service (Taskvale-Zaza only; the first poll is timed by the program,
#          10 s after start-up when no interval is stored)
#   rss    resident memory in MiB, 15 s after the start, idle in the tray (after the first
#          poll for Taskvale-Zaza)
#   dirty  private dirty memory in MiB at that moment: what the program itself holds, without
#          the shared libraries' pages that other programs share
#   list   Taskvale-Zaza only: private dirty memory in MiB with its notification list shown
#          (a click on the icon), and after the list was closed again ("Schließen")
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
    [[ -n ${KEEP_BENCH:-} ]] || rm -rf "$work"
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

private_dirty_kib() { awk '/^Private_Dirty:/ { print $2 }' "/proc/$1/smaps_rollup" 2>/dev/null || echo -1; }

# Shows Taskvale-Zaza's list with a click on its icon, then closes it with "Schließen" (bottom
# right); prints the private dirty memory while shown and after the close, in KiB.
list_memory() {
    local pid=$1 icon list shown=-1 closed=-1
    icon=$(xwininfo -tree -id "$panel" | awk '/"taskvale-zaza"/ { print $1; exit }')
    [[ -n $icon ]] || { echo "-1 -1"; return; }
    xdotool mousemove --window "$icon" 4 4 click 1 >/dev/null 2>&1
    for _ in $(seq 100); do
        list=$(xdotool search --onlyvisible --pid "$pid" --name '^Harbolt Nachrichten' 2>/dev/null | head -n1) &&
            [[ -n $list ]] && break
        sleep 0.05
    done
    if [[ -n $list ]]; then
        sleep 2
        shown=$(private_dirty_kib "$pid")
        eval "$(xdotool getwindowgeometry --shell "$list")"
        xdotool mousemove --window "$list" $((WIDTH - 30)) $((HEIGHT - 15)) click 1 >/dev/null 2>&1
        sleep 2
        closed=$(private_dirty_kib "$pid")
    fi
    echo "$shown $closed"
}

# Runs one program in a fresh profile; prints "tray_ms poll_ms rss_kib dirty_kib list_kib closed_kib".
measure() {
    local name=$1 profile=$work/profile-$RANDOM
    shift
    mkdir -p "$profile/config/Brevant" "$profile/data" "$profile/home" "$profile/runtime"
    chmod 700 "$profile/runtime"
    # A click on the icon shows the notification list.
    printf '{"Software\\\\Brevant\\\\Taskvale": {"API-Key": {"type": "REG_SZ", "data": "%s"}, "CheckSingle": {"type": "REG_DWORD", "data": 0}}}\n' \
        "$demo_key" >"$profile/config/Brevant/Taskvale.json"
    local polls_before
    polls_before=$(grep -c ' GET /api/v1/user/notification ' "$work/sandbox.log" || true)
    local start
    start=$(now_ms)
    # A runtime folder of its own: the one program per session that the folder's lock allows
    # is this one, whatever else runs on the machine.
    env -u DBUS_SESSION_BUS_ADDRESS -u SESSION_MANAGER HOME="$profile/home" XDG_RUNTIME_DIR="$profile/runtime" \
        XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" QT_QPA_PLATFORM=xcb \
        TASKVALE_SERVICE_URL="$service_url" SSL_CERT_FILE="$ca_file" "$@" >"$profile/output.log" 2>&1 &
    local pid=$!
    local tray=-1 poll=-1 rss=-1 dirty=-1 list="-1 -1"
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
    dirty=$(private_dirty_kib "$pid")
    [[ $name == taskvale-zaza ]] && list=$(list_memory "$pid")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    # The tray host needs a moment to drop the icon before the next start.
    for _ in $(seq 100); do (($(docked_windows) <= baseline)) && break; sleep 0.02; done
    echo "$tray $poll $rss $dirty $list"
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

mib() { awk -v k="$1" 'BEGIN { if (k < 0) print "-"; else printf "%.1f", k / 1024 }'; }
printf '%-16s %8s %8s %8s %9s %9s %11s   (median of %d rounds under Xvfb with trayer)\n' program "tray ms" \
    "poll ms" "rss MiB" "dirty MiB" "list MiB" "closed MiB" "$rounds"
for name in "${contenders[@]}"; do
    lines=$(printf '%s' "${results[$name]}" | sed '/^$/d')
    column() { awk -v c="$1" '{ print $c }' <<<"$lines" | median; }
    tray=$(column 1)
    poll=$(column 2)
    [[ $poll == -1 ]] && poll=-
    printf '%-16s %8s %8s %8s %9s %9s %11s\n' "$name" "$tray" "$poll" "$(mib "$(column 3)")" "$(mib "$(column 4)")" \
        "$(mib "$(column 5)")" "$(mib "$(column 6)")"
done
