#!/usr/bin/env bash
# Builds the Debian package and proves it on this machine (as root, or with sudo):
#   1. lintian finds no error; appstreamcli and desktop-file-validate accept the packaged
#      metainfo and desktop entry;
#   2. on a bare Debian system apt-get would pull only packages of Debian's archives;
#   3. apt-get installs it; the installed program, started offscreen against the sandbox
#      service with a stored key, makes its first poll;
#   4. apt-get remove leaves no file of the package behind.
# The program is not left installed, whether the checks pass or fail.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
source scripts/lib/sandbox.bash
export BUILD_DIR=${BUILD_DIR:-$root/build-deb}

bash scripts/apt-install.sh lintian appstream desktop-file-utils dpkg-dev file
package=$(bash scripts/debian/package-deb.sh | tee -a /dev/stderr | tail -n 1)
name=taskvale-zaza

if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; else SUDO=; fi
apt_get() {
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 "$@"
}
is_installed() {
    [[ $(dpkg-query -W -f='${db:Status-Status}' "$name" 2>/dev/null) == installed ]]
}
fail() {
    echo "deb-tests: $*" >&2
    exit 1
}

work=$(mktemp -d)
chmod 700 "$work"
program_pid=
sandbox_pid=
clean_up() {
    for pid in $program_pid $sandbox_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if is_installed; then
        apt_get remove -y -qq "$name" >/dev/null || true
    fi
    rm -rf "$work"
}
trap clean_up EXIT

echo "deb-tests: $(basename "$package"), $(stat -c %s "$package") bytes"
dpkg-deb -f "$package" Depends | sed 's/^/deb-tests: Depends: /'

# 1. The static checks, on the files as the package carries them.
lintian --fail-on error,warning --display-info "$package" || fail "lintian found errors or warnings"
dpkg-deb -x "$package" "$work/contents"
appstreamcli validate --no-net "$work"/contents/usr/share/metainfo/*.metainfo.xml ||
    fail "appstreamcli rejects the metainfo"
desktop-file-validate "$work/contents/usr/share/applications/$name.desktop" ||
    fail "desktop-file-validate rejects the desktop entry"

# 2. What a bare system would install: apt-get's plan against an empty package database.
: >"$work/empty-status"
apt-get -s -o Dir::State::status="$work/empty-status" install "$package" >"$work/plan" 2>&1 ||
    { cat "$work/plan" >&2; fail "apt-get cannot plan the installation"; }
grep '^Inst ' "$work/plan" | grep -v "^Inst $name " >"$work/pulled" || true
foreign=$(grep -Ev '^Inst \S+ \(\S+ Debian(-Security)?:' "$work/pulled" || true)
[[ -z $foreign ]] || fail "packages from outside Debian's archives:"$'\n'"$foreign"
echo "deb-tests: on a bare system apt-get pulls $(wc -l <"$work/pulled") packages, all from Debian"

# 3. Install, and run the installed program.
if is_installed; then
    apt_get remove -y -qq "$name" >/dev/null
fi
apt_get install -y -qq "$package" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "apt-get install failed"; }
installed=$(dpkg-query -L "$name")
[[ -x /usr/bin/$name ]] || fail "/usr/bin/$name is not installed"

mkdir -p "$work/config/Brevant" "$work/data" "$work/sandbox"
start_sandbox "$BUILD_DIR/tools/sandbox/harbolt-sandbox" "$work/sandbox" "$work/sandbox.log" ||
    { cat "$work/sandbox.log" >&2; fail "the sandbox service did not start"; }

# A stored key and no stored interval: the program starts hidden in the tray and polls
# once, 10 s after its start.
cat >"$work/config/Brevant/Taskvale.json" <<JSON
{"Software\\\\Brevant\\\\Taskvale": {"API-Key": {"type": "REG_SZ", "data": "$sandbox_demo_key"}}}
JSON
chmod 600 "$work/config/Brevant/Taskvale.json"
(cd "$work" && exec env HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    QT_QPA_PLATFORM=offscreen TASKVALE_SERVICE_URL="$service_url" SSL_CERT_FILE="$ca_file" \
    "/usr/bin/$name" >"$work/program.log" 2>&1) &
program_pid=$!
polled=0
for _ in $(seq 120); do # 60 s at most
    if grep -q '^request .* GET /api/v1/user/notification 200$' "$work/sandbox.log"; then
        polled=1
        break
    fi
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.5
done
if ((!polled)); then
    echo "--- sandbox log" >&2
    cat "$work/sandbox.log" >&2
    echo "--- program log" >&2
    cat "$work/program.log" >&2
    fail "the installed program made no poll within 60 s"
fi
echo "deb-tests: the installed program polled: $(grep -m1 '^request ' "$work/sandbox.log")"
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=

# 4. Remove, and look for anything left.
apt_get remove -y -qq "$name" >"$work/remove.log" 2>&1 ||
    { cat "$work/remove.log" >&2; fail "apt-get remove failed"; }
status=$(dpkg-query -W -f='${db:Status-Status}' "$name" 2>/dev/null || echo not-installed)
[[ $status == not-installed ]] || fail "after removal dpkg still knows $name as '$status'"
left=()
while IFS= read -r path; do
    [[ $path == /. ]] && continue
    if [[ -L $path || -f $path ]]; then
        left+=("$path")
    elif [[ -d $path ]] && ! dpkg-query -S "$path" >/dev/null 2>&1; then
        left+=("$path") # a folder that no other package shares
    fi
done <<<"$installed"
((${#left[@]} == 0)) || fail "left behind after removal: ${left[*]}"
echo "deb-tests: installed, ran and removed cleanly"
