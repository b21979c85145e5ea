#!/usr/bin/env bash
# Builds Taskvale-Zaza and starts it.
#
#   scripts/run.sh [ARGS...]                  demo: against the local sandbox service, with a
#                                             demo profile in the build tree
#   scripts/run.sh --service https://HOST ... against that service, with your own profile
#
# Other arguments go to the program, for example -tevraxml FILE for an import run.
# The demo never touches your own settings: the program gets its own XDG_CONFIG_HOME,
# XDG_DATA_HOME, XDG_STATE_HOME (its lock and its log) and XDG_RUNTIME_DIR under
# build/demo-profile, made afresh on each run, so a program of yours that runs meanwhile neither
# takes it over nor hears of it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}

usage() {
    sed -n '2,12s/^# \{0,1\}//p' "$0"
}

service=
args=()
while (($#)); do
    case $1 in
    --service)
        (($# >= 2)) || { echo "run: --service needs an address, for example --service https://harbolt.example" >&2; exit 2; }
        service=$2
        shift 2
        ;;
    --service=*) service=${1#--service=}; shift ;;
    -h | --help) usage; exit 0 ;;
    *) args+=("$1"); shift ;;
    esac
done
if [[ -n $service && ! $service =~ ^https://[A-Za-z0-9.-]+(:[0-9]+)?$ ]]; then
    echo "run: the service address must look like https://host or https://host:port, not '$service'" >&2
    exit 2
fi

no_display() {
    cat >&2 <<MSG
run: $1
Taskvale-Zaza is a tray program: it needs a desktop session with a notification area.
Start this script from a terminal inside your desktop, or, on a machine without one,
see the pictures in docs/ and run the desktop tests (they bring their own virtual display):
    scripts/test.sh   # includes the tests labelled "desktop" under Xvfb
MSG
    exit 1
}
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    no_display "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)."
fi

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" --parallel "${TASKVALE_JOBS:-$(nproc)}" --target taskvale-zaza harbolt-sandbox

if [[ -n ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]] && command -v xdpyinfo >/dev/null &&
    ! xdpyinfo >/dev/null 2>&1; then
    no_display "the display '$DISPLAY' cannot be reached."
fi

program=$build_dir/taskvale-zaza
if [[ -n $service ]]; then
    echo "run: Taskvale-Zaza against $service, with your own settings"
    TASKVALE_SERVICE_URL=$service exec "$program" "${args[@]}"
fi

# The demo: the sandbox service and a profile of its own.
source "$root/scripts/lib/sandbox.bash"
demo_key=$sandbox_demo_key
profile=$build_dir/demo-profile
rm -rf "$profile"
mkdir -p "$profile/config/Brevant" "$profile/data" "$profile/state" "$profile/runtime" "$profile/sandbox"
# Qt takes a runtime folder that only its user may enter, and says so of any other.
chmod 700 "$profile" "$profile/runtime"

sandbox_pid=
stop_sandbox() {
    [[ -n $sandbox_pid ]] || return 0
    kill "$sandbox_pid" 2>/dev/null || true
    wait "$sandbox_pid" 2>/dev/null || true
}
trap stop_sandbox EXIT

if ! HARBOLT_SANDBOX_API_KEY=$demo_key start_sandbox "$build_dir/tools/sandbox/harbolt-sandbox" \
    "$profile/sandbox" "$profile/sandbox.log"; then
    echo "run: the sandbox service did not start:" >&2
    cat "$profile/sandbox.log" >&2
    exit 1
fi

# The stored settings of a user who has used the program before: a key, so that it starts
# in the tray; a polling interval of one minute, so that the first poll comes 30 s after
# start-up; and the list window opened after every poll that brought news. The key is
# stored as plain text, which the program accepts and protects at its next save.
cat >"$profile/config/Brevant/Taskvale.json" <<JSON
{
    "Software\\\\Brevant\\\\Taskvale": {
        "API-Key": {"type": "REG_SZ", "data": "$demo_key"},
        "Tray_Interval": {"type": "REG_DWORD", "data": 1},
        "Tray_ShowEvery": {"type": "REG_DWORD", "data": 0},
        "Tray_OpenEveryUpdate": {"type": "REG_DWORD", "data": 1},
        "CheckSingle": {"type": "REG_DWORD", "data": 0},
        "CheckDouble": {"type": "REG_DWORD", "data": 1}
    }
}
JSON
chmod 600 "$profile/config/Brevant/Taskvale.json"

cat <<MSG
run: demo against the local sandbox service at $service_url (not the Harbolt service)
     profile:     $profile (your own settings are not touched)
     sandbox log: $profile/sandbox.log (one line per request)
     program log: $profile/state/taskvale-zaza/taskvale-zaza.log
     The tray icon appears at once; about 30 s later the balloon "Neue Nachrichten: 4"
     and the list window. Select a row and press "Als gelesen makieren", then
     "Aktualisieren". "Beenden" in the tray icon's menu ends the demo.
MSG
status=0
env XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" XDG_STATE_HOME="$profile/state" \
    XDG_RUNTIME_DIR="$profile/runtime" TASKVALE_SERVICE_URL="$service_url" SSL_CERT_FILE="$ca_file" \
    "$program" "${args[@]}" || status=$?
exit "$status"
