#!/usr/bin/env bash
# Uses the Windows build under Wine as a Windows user would: in a throwaway prefix, in Wine's
# virtual desktop (with its taskbar) on a virtual X display, against harbolt-sandbox running
# natively on 127.0.0.1, with mouse clicks from xdotool. The program lives in a folder whose
# name has a blank and a non-ASCII letter. Each check prints "ok - ..." or "not ok - ...";
# the last line is "wine-e2e: N passed, N failed".
# The MSI package's runs under Wine's msiexec are in scripts/lib/wine-e2e-msi.bash.
#   --screenshots   also writes docs/windows-*.png
# The installer's runs over a running program are in scripts/lib/wine-e2e-installer.bash.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${BUILD_DIR:-$root/build-windows}
linux_build=${LINUX_BUILD_DIR:-$root/build}
screenshots=0
[[ ${1:-} == --screenshots ]] && screenshots=1
started=$SECONDS

exe=$build_dir/taskvale-zaza.exe
probe=$build_dir/tests/wine/wine_probe.exe
installer=$(ls "$build_dir"/Taskvale-Zaza-*-setup.exe 2>/dev/null | head -1 || true)
sandbox=$linux_build/tools/sandbox/harbolt-sandbox
[[ -f $exe && -f $probe ]] || BUILD_DIR=$build_dir bash "$root/scripts/windows/build-windows.sh"
if [[ -z $installer ]] || ! ls "$build_dir"/Taskvale-Zaza-*.msi >/dev/null 2>&1; then
    BUILD_DIR=$build_dir bash "$root/scripts/windows/build-windows-installer.sh"
    installer=$(ls "$build_dir"/Taskvale-Zaza-*-setup.exe | head -1)
fi
[[ -x $sandbox ]] || { bash "$root/scripts/install-deps.sh"; cmake -S "$root" -B "$linux_build" -G Ninja >/dev/null; cmake --build "$linux_build" --target harbolt-sandbox; }

source "$root/scripts/lib/version.bash"
version=$(program_version "$build_dir")
source "$root/scripts/lib/wine-prefix.bash"
source "$root/scripts/lib/wine-e2e-installer.bash"
runs=$scratch/runs
mkdir -p "$runs"

# --- the virtual display, Wine's virtual desktop and the sandbox -------------------------
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$runs/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=$display
# Every program of the prefix opens in the virtual desktop "shell", which has a taskbar with
# the notification area.
wine64 reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d shell /f </dev/null >/dev/null 2>&1
wine64 reg add 'HKCU\Software\Wine\Explorer\Desktops' /v shell /d 1280x800 /f </dev/null >/dev/null 2>&1

mkdir -p "$scratch/sandbox"
"$sandbox" --folder "$scratch/sandbox" >"$runs/sandbox.log" 2>&1 &
sandbox_pid=$!
stop_all() {
    kill "$sandbox_pid" "$xvfb" 2>/dev/null || true
    wine_prefix_cleanup
}
trap stop_all EXIT
for _ in $(seq 100); do grep -q '^listening ' "$runs/sandbox.log" && break; sleep 0.1; done
port=$(sed -n 's|^listening https://localhost:||p' "$runs/sandbox.log")
ca=$(sed -n 's|^ca-certificate ||p' "$runs/sandbox.log")
export TASKVALE_SERVICE_URL=https://localhost:$port
key=DemoSandboxKey0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN

passed=0
failed=0
check() { # name command...
    local name=$1
    shift
    if "$@"; then
        echo "ok - $name"
        passed=$((passed + 1))
    else
        echo "not ok - $name"
        failed=$((failed + 1))
        import -window root "$runs/failed-$((passed + failed)).png" 2>/dev/null || true
    fi
}

# Waits up to the given seconds for a command to succeed.
wait_for() { # seconds command...
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.5
    done
}

windows() { wine64 "$probe" windows </dev/null 2>/dev/null | tr -d '\r'; }
has_window() { windows | grep -q -- "^0 .* $1"; }
no_window() { ! has_window "$1"; }
# The client area's top-left corner of the top-level window whose title starts with $1.
window_origin() {
    windows | awk -v title="$1" '$1 == 0 {
        t = $0; for (i = 1; i <= 6; i++) sub(/^[^ ]* /, "", t)
        if (index(t, title) == 1) { print $3, $4; exit } }'
}
# The centre of the icons in the taskbar's notification area, at its right end: Wine draws
# them into the taskbar itself, so they are found on the screen, where anything but the
# taskbar's plain background is an icon.
tray_area=(80 16 1200 782) # width height left top
tray_icon() {
    local box width height x y
    box=$(import -window root png:- 2>/dev/null |
        convert - -crop "${tray_area[0]}x${tray_area[1]}+${tray_area[2]}+${tray_area[3]}" +repage -trim \
            -format '%w %h %X %Y' info: 2>/dev/null || true)
    read -r width height x y <<<"$box"
    ((${width:-0} > 4 && ${height:-0} > 4)) || return 0
    echo $((tray_area[2] + x + width / 2)) $((tray_area[3] + y + height / 2))
}
has_tray_icon() { [[ -n $(tray_icon) ]]; }
value_is() { [[ $(reg_value "$1" "$2") == "$3" ]]; }
value_starts() { [[ $(reg_value "$1" "$2") == "$3"* ]]; }
has_value() { [[ -n $(reg_value "$1" "$2") ]]; }
no_value() { ! has_value "$@"; }
start_menu_entry() { ls "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/"Start Menu"/Programs/Taskvale-Zaza.lnk >/dev/null 2>&1; }
no_start_menu_entry() { ! start_menu_entry; }
not_running() { ! kill -0 "$1" 2>/dev/null; }
click_at() { xdotool mousemove "$1" "$2" click 1; }
# Clicks a control at (x, y) of the window's client area.
click_in() { # title x y
    local origin
    origin=$(window_origin "$1")
    [[ -n $origin ]] || return 1
    read -r left top <<<"$origin"
    click_at $((left + $2)) $((top + $3))
}
reg_value() { wine64 "$probe" value "$1" "$2" </dev/null 2>/dev/null | tr -d '\r'; }
logged() { grep -q -- "$1" "$runs/sandbox.log"; }
count_logged() { grep -c -- "$1" "$runs/sandbox.log" || true; }
end_program() {
    wine64 taskkill /F /IM "$1" </dev/null >/dev/null 2>&1 || true
    wait_for 20 bash -c "! pgrep -f '$1' >/dev/null" || true
}
shot() { ((screenshots)) && import -window root "$root/docs/windows-$1.png" || true; }
windows_path() { wine64 winepath -w "$1" </dev/null 2>/dev/null | tr -d '\r'; }

# What an administrator or an installer does: the service's certificate authority joins the
# machine's trusted roots. The program gets no SSL_CERT_FILE.
check "the sandbox's certificate authority is a trusted root" wine64 "$probe" trust "$(windows_path "$ca")"

home="$WINEPREFIX/drive_c/users/Jürgen Maier"
program_dir="$home/Taskvale"
mkdir -p "$program_dir"
cp "$exe" "$program_dir/taskvale-zaza.exe"
program=$(windows_path "$program_dir/taskvale-zaza.exe")
settings='Software\Brevant\Taskvale'
run_key='Software\Microsoft\Windows\CurrentVersion\Run'
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Taskvale-Zaza'
# Where the settings page's controls sit in the window's client area, below the menu bar.
menu_bar=20
settings_ok=(653 $((112 + 12 + menu_bar)))

# --- 1. First start: the key comes from settings.ini, OK stores it (with "Autostart", ticked
# as the page comes up) -----------------------------------------------------------------
printf '[Anwender]\r\nAPI=%s\r\n' "$key" >"$program_dir/settings.ini"
wine64 "$program" </dev/null >"$runs/first-start.log" 2>&1 &
check "first start shows the settings page" wait_for 90 has_window "Taskvale-Zaza $version"
sleep 2
shot settings-page
click_in "Taskvale-Zaza $version" "${settings_ok[@]}"
check "OK hides the settings page" wait_for 20 no_window "Taskvale-Zaza $version"
check "the key is stored protected" value_starts "$settings" API-Key REG_BINARY
check "\"executable\" holds the native path" value_is "$settings" executable "REG_SZ $program"
check "the Run value holds the quoted native path" value_is "$run_key" Harbolt "REG_SZ \"$program\""
end_program taskvale-zaza.exe
rm "$program_dir/settings.ini"

# --- 2. Stored key: the tray icon, the first poll, a click shows the list -------------------
# The private dirty memory of the program's process as Linux counts it (what Windows calls
# private bytes, Wine's own share included).
private_kib() {
    awk '/^Private_Dirty:/ { print $2 }' "/proc/$(pgrep -f 'taskvale-zaza.exe' | head -1)/smaps_rollup" 2>/dev/null || true
}
click_tray_icon() {
    local icon icon_x icon_y
    icon=$(tray_icon)
    [[ -n $icon ]] || return 0
    read -r icon_x icon_y <<<"$icon"
    click_at "$icon_x" "$icon_y"
}
wine64 "$program" </dev/null >"$runs/stored-key.log" 2>&1 &
check "the tray icon shows in the taskbar" wait_for 60 has_tray_icon
check "the first poll reaches the service" wait_for 60 logged 'GET /api/v1/user/notification.* 200'
sleep 2
shot balloon
idle_kib=$(private_kib)
click_tray_icon
check "a click on the tray icon shows the list" wait_for 20 has_window "Harbolt Nachrichten"
sleep 2
shot notification-list
shown_kib=$(private_kib)
memory_kib=$(ps -o rss= -p "$(pgrep -f 'taskvale-zaza.exe' | head -1)" 2>/dev/null | tr -d ' ' || true)
echo "wine-e2e: idle resident memory of taskvale-zaza.exe under Wine: ${memory_kib:-?} KiB"
# A click on its title bar gives it the keyboard without touching a control.
click_in "Harbolt Nachrichten" 100 -10 && sleep 0.5 && xdotool key alt+F4
check "Alt+F4 hides the list" wait_for 20 no_window "Harbolt Nachrichten"
sleep 2
check "the program runs on with the list hidden" bash -c "pgrep -f taskvale-zaza.exe >/dev/null"
echo "wine-e2e: private dirty memory of taskvale-zaza.exe under Wine after the first poll:" \
    "${idle_kib:-?} KiB, with the list shown ${shown_kib:-?} KiB, hidden again $(private_kib) KiB"
# "Diagnose speichern…" from the tray icon's menu (the third of its six items) into the
# Documents folder, under the day's name. Wine links a new prefix's Documents to the Linux home;
# the user gets a folder of the prefix's own instead, as a Windows user has. The menu is Qt's
# popup window, and a click chooses the item: the keyboard may still be with the taskbar.
documents=$(wine64 winepath -u "$(wine64 cmd /c echo %USERPROFILE% </dev/null 2>/dev/null | tr -d '\r')\\Documents" \
    </dev/null 2>/dev/null | tr -d '\r')
[[ -L $documents ]] && rm "$documents"
mkdir -p "$documents"
archive="$documents/Taskvale-Zaza-Diagnose-$(date +%F).tar"
tray_menu_box() { windows | awk '$1 == 0 && $2 ~ /QWindowPopup/ { print $3, $4, $5, $6; exit }'; }
tray_menu_shown() { [[ -n $(tray_menu_box) ]]; }
choose_tray_menu_item() { # index count
    local left top right bottom
    read -r left top right bottom <<<"$(tray_menu_box)"
    [[ -n $bottom ]] && click_at $(((left + right) / 2)) $((top + (bottom - top) * (2 * $1 + 1) / (2 * $2)))
}
icon=$(tray_icon)
[[ -n $icon ]] && xdotool mousemove ${icon} click 3 && wait_for 20 tray_menu_shown && sleep 0.5 &&
    choose_tray_menu_item 2 6
check "the tray menu's \"Diagnose speichern…\" asks where to save" wait_for 20 has_window "Diagnose speichern"
sleep 1
click_in "Diagnose speichern" 100 -10 && sleep 0.5 && xdotool key Return
check "the diagnostics go into Documents under the day's name" wait_for 20 test -s "$archive"
check "the archive holds the summary and the log" \
    bash -c "tar -tf '$archive' | grep -qx summary.txt && tar -tf '$archive' | grep -qx logs/taskvale-zaza.log"
check "the summary names the service's address and where it comes from" \
    bash -c "tar -xOf '$archive' summary.txt | grep -qF 'service: https://localhost:$port (from the environment variable TASKVALE_SERVICE_URL)'"
end_program taskvale-zaza.exe

# --- A click on a balloon leads to what it announced (scripts/lib/wine-balloon.bash) --------
source "$root/scripts/lib/wine-balloon.bash"
balloon_scenarios

# --- An English Windows: the program and the installer speak English ----------------------
localedef -i en_US -f UTF-8 "$LOCPATH/en_US.UTF-8" >/dev/null 2>&1 || true
LC_ALL=en_US.UTF-8 wine64 "$program" </dev/null >"$runs/english.log" 2>&1 &
check "English: the tray icon shows" wait_for 60 has_tray_icon
sleep 2
click_tray_icon
check "English: the list is \"Harbolt Messages\"" wait_for 20 has_window "Harbolt Messages"
end_program taskvale-zaza.exe
LC_ALL=en_US.UTF-8 wine64 "$(windows_path "$installer")" </dev/null >>"$runs/english.log" 2>&1 &
check "English: the installer's window is \"Taskvale-Zaza $version Setup\"" \
    wait_for 60 has_window "Taskvale-Zaza $version Setup"
shot installer-en
click_in "Taskvale-Zaza $version Setup" 200 120 && sleep 0.5 && xdotool key Escape
check "English: Escape asks whether to cancel the installation" wait_for 20 \
    bash -c "wine64 '$probe' windows </dev/null 2>/dev/null | grep -q 'Do you really want to cancel the installation of Taskvale-Zaza? Nothing will be changed.'"
xdotool key Return # "Yes", the default
check "English: \"Yes\" cancels the installer" wait_for 30 no_window "Taskvale-Zaza $version Setup"

# --- 3. Import run: the file goes to the chosen company, the program ends -------------------
printf '<?xml version="1.0"?><Projekt name="Windows"/>\n' >"$home/Projekt.velta"
velta=$(windows_path "$home/Projekt.velta")
wine64 "$program" -tevraxml "$velta" </dev/null >"$runs/import.log" 2>&1 &
import_run=$!
check "the upload dialog lists the companies" wait_for 60 has_window "VELTA Uploader"
check "the companies were asked for" wait_for 10 logged 'GET /api/v1/company.* 200'
sleep 2
shot upload-dialog
click_in "VELTA Uploader" 250 65   # the first company's name
sleep 0.5
click_in "VELTA Uploader" 418 172  # "OK"
check "the file is uploaded" wait_for 30 logged 'POST /api/v1/project/import/store.* 201'
check "the import run ends" wait_for 30 not_running "$import_run"

# --- 4. Key in the file name: the program moves to the key-free name ----------------------
wine64 reg delete 'HKCU\Software\Brevant' /f </dev/null >/dev/null 2>&1 || true
setup_dir="$home/Setup"
mkdir -p "$setup_dir"
cp "$exe" "$setup_dir/Taskvale-Setup$key.exe"
wine64 "$(windows_path "$setup_dir/Taskvale-Setup$key.exe")" </dev/null >"$runs/relocation.log" 2>&1 &
check "the settings page shows the key from the file name" wait_for 90 has_window "Taskvale-Zaza $version"
sleep 2
click_in "Taskvale-Zaza $version" "${settings_ok[@]}"
check "OK makes the key-free copy" wait_for 30 test -f "$setup_dir/Taskvale-Setup.exe"
relocated_copy_checks Taskvale-Setup.exe
check "the key-free copy removes the key-named file" wait_for 60 test ! -e "$setup_dir/Taskvale-Setup$key.exe"
end_program Taskvale-Setup.exe

# --- 5. The installer: per user, over a running program, and its uninstaller --------------
installer_scenarios

# --- 6. The MSI package: per machine, presets, a policy, an upgrade, its removal
# (scripts/lib/wine-e2e-msi.bash) ------------------------------------------------------------
source "$root/scripts/lib/wine-e2e-msi.bash"
msi_scenarios

# --- One program per session, and leaving its windows (scripts/lib/wine-instance.bash) --------
source "$root/scripts/lib/wine-instance.bash"
instance_scenarios

# --- Behind a proxy: the Windows user's proxy settings, a manual proxy and a configuration
# script (scripts/lib/wine-proxy.bash) -------------------------------------------------------
source "$root/scripts/lib/wine-proxy.bash"
proxy_scenarios

# --- Signing in at the proxy: Kerberos with the ticket of kinit, and the prompt's user name and
# password kept in the Credential Manager (scripts/lib/wine-signin.bash) -------------------------
source "$root/scripts/lib/wine-signin.bash"
signin_scenarios

echo "wine-e2e: done after $((SECONDS - started)) s"
if ((failed)); then
    cp -r "$runs" "$build_dir/wine-e2e-runs" 2>/dev/null || true
    echo "wine-e2e: logs and screenshots kept in $build_dir/wine-e2e-runs"
fi
echo "wine-e2e: $passed passed, $failed failed"
((failed == 0 && passed > 0))
