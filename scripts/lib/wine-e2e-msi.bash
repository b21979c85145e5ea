# Sourced by scripts/windows/wine-e2e.sh: the MSI package as a company's roll-out uses it, under
# Wine's msiexec. A PROXY with a user name and password refused before anything is written, a
# silent per-machine installation with presets (the service's address among them), the program
# started from the machine's Start menu and polling the sandbox at the preset address, policies
# that the settings page shows disabled and that a save leaves alone, a policy for the service's
# address that comes before the environment and the preset, a major upgrade over a running
# program, and msiexec /x leaving nothing behind.
#
# msi_scenarios uses the functions and variables of wine-e2e.sh and wine-e2e-installer.bash
# (check, wait_for, reg_value, has_value, no_value, windows_path, has_window, no_window,
# click_in, has_tray_icon, end_program, is_running, command_lines, instances, no_instance,
# our_processes, $probe, $build_dir, $runs, $settings, $run_key, $version, $menu_bar).

machine_key='HKLM\Software\Brevant\Taskvale'
policy_key='HKLM\Software\Policies\Brevant\Taskvale'
machine_run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'

run_msiexec() { # arguments...; the exit status in msi_status
    msi_status=0
    wine64 msiexec "$@" </dev/null >>"$runs/msiexec.log" 2>&1 || msi_status=$?
}
machine_start_menu_entry() { test -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Taskvale-Zaza.lnk"; }
no_machine_start_menu_entry() { ! machine_start_menu_entry; }
# How many versions of the package are installed: the machine's uninstall entries of that name
# (Windows Installer's, under each product code).
msi_products() {
    wine64 reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s </dev/null 2>/dev/null |
        tr -d '\r' | grep -cE '^ +DisplayName +REG_SZ +Taskvale-Zaza$' || true
}
# Whether the log of msiexec /l*v holds the text (Windows Installer writes it in UTF-16).
msi_log_says() { tr -d '\0' <"$1" 2>/dev/null | grep -qaF "$2"; }
registry_key_exists() { wine64 reg query "$1" </dev/null >/dev/null 2>&1; }

# An older build of the package: the same program with bytes appended, as version 2.0.4.
build_older_msi() {
    local older=$runs/older-build
    mkdir -p "$older/installer" "$older/generated"
    cp "$build_dir/installer/taskvale-zaza.exe" "$older/installer/taskvale-zaza.exe"
    printf 'an older build' >>"$older/installer/taskvale-zaza.exe"
    cp "$build_dir/msi-actions.dll" "$older/"
    sed "s/\"$version\"/\"2.0.4\"/" "$build_dir/generated/taskvale-version.h" >"$older/generated/taskvale-version.h"
    (unset TASKVALE_SIGN_PKCS12; BUILD_DIR=$older bash "$root/scripts/windows/build-windows-msi.sh") >>"$runs/msiexec.log" 2>&1
    older_msi=$older/Taskvale-Zaza-2.0.4.msi
    older_exe=$older/installer/taskvale-zaza.exe
}

# The settings page's interval row, as a picture.
interval_row_shot() { # file
    local origin left top
    origin=$(window_origin "Taskvale-Zaza $version") || return 1
    [[ -n $origin ]] || return 1
    read -r left top <<<"$origin"
    import -window root -crop "450x30+$((left + 10))+$((top + menu_bar + 36))" +repage "$1" 2>/dev/null
}
pictures_differ() { [[ $(compare -metric AE "$1" "$2" null: 2>&1 || true) != 0 ]]; }

msi_scenarios() {
    local msi program_files installed_exe program_path second old_pid polls program_log
    msi=$(ls "$build_dir"/Taskvale-Zaza-*.msi 2>/dev/null | head -1 || true)
    if [[ -z $msi ]]; then
        check "the MSI package was built" false
        return
    fi
    program_files=$(wine64 winepath -u 'C:\Program Files' </dev/null 2>/dev/null | tr -d '\r')
    installed_exe="$program_files/Taskvale-Zaza/taskvale-zaza.exe"
    program_path='C:\Program Files\Taskvale-Zaza\taskvale-zaza.exe'
    program_log=$(wine64 winepath -u "$(wine64 cmd /c echo %LOCALAPPDATA% </dev/null 2>/dev/null | tr -d '\r')\\Taskvale-Zaza\\logs\\taskvale-zaza.log" \
        </dev/null 2>/dev/null | tr -d '\r')
    end_program taskvale-zaza.exe
    build_older_msi

    # 0. A proxy or a service address with a user name and password is refused, saying why, and
    # nothing is written.
    run_msiexec /i "$(windows_path "$msi")" /qn "PROXY=http://j.maier:geheim@proxy.corp:3128" \
        /l*v "$(windows_path "$runs/msi-proxy-refused.log")"
    check "a PROXY with a password fails the installation" test "$msi_status" != 0
    check "the refusal says why" msi_log_says "$runs/msi-proxy-refused.log" "PROXY must carry no user name or password"
    check "the refused installation writes no program" test ! -e "$installed_exe"
    check "the refused installation writes no preset" bash -c "! wine64 reg query '$machine_key' </dev/null >/dev/null 2>&1"
    check "the refused installation leaves no uninstall entry" test "$(msi_products)" = 0
    run_msiexec /i "$(windows_path "$msi")" /qn "SERVICEURL=https://j.maier:geheim@harbolt.corp" \
        /l*v "$(windows_path "$runs/msi-serviceurl-refused.log")"
    check "a SERVICEURL with a password fails the installation" test "$msi_status" != 0
    check "the SERVICEURL refusal says why" \
        msi_log_says "$runs/msi-serviceurl-refused.log" "SERVICEURL must carry no user name or password"
    check "the refused SERVICEURL writes no program" test ! -e "$installed_exe"
    check "the refused SERVICEURL leaves no uninstall entry" test "$(msi_products)" = 0

    # 1. Silent, per machine, with presets given as properties; the service's address is the
    # company's own instance (the sandbox).
    run_msiexec /i "$(windows_path "$older_msi")" /qn INTERVAL=15 AUTOSTART=1 CLICK=1 \
        SERVICEURL="https://localhost:$port"
    check "msiexec /i /qn installs the package" test "$msi_status" = 0
    check "the program goes to Program Files" test -f "$installed_exe"
    check "the Start menu of all users has the program" machine_start_menu_entry
    check "INTERVAL=15 is the machine's preset" test "$(reg_value "$machine_key" Tray_Interval)" = "REG_DWORD 15"
    check "AUTOSTART=1 is the machine's preset" test "$(reg_value "$machine_key" Autostart)" = "REG_DWORD 1"
    check "CLICK=1 is the machine's preset" test "$(reg_value "$machine_key" CheckSingle)" = "REG_DWORD 1"
    check "SERVICEURL is the machine's preset" \
        test "$(reg_value "$machine_key" ServiceURL)" = "REG_SZ https://localhost:$port"
    check "a property not given writes no preset" no_value "$machine_key" Tray_ShowEvery
    check "AUTOSTART=1 starts the program from the machine's Run key" \
        test "$(reg_value "$machine_run_key" Harbolt)" = "REG_SZ \"$program_path\""

    # 2. Started from the machine's Start menu: the installed program runs, in the tray, and with
    # no TASKVALE_SERVICE_URL polls the sandbox at the preset's address.
    polls=$(count_logged 'GET /api/v1/user/notification.* 200')
    env -u TASKVALE_SERVICE_URL wine64 start /unix \
        "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Taskvale-Zaza.lnk" \
        </dev/null >>"$runs/msi-program.log" 2>&1 || true
    check "the Start-menu entry starts the installed program" wait_for 60 has_instance "Taskvale-Zaza"
    check "the program that runs is the one in Program Files" \
        bash -c "wine64 '$probe' commandline taskvale-zaza.exe </dev/null 2>/dev/null | grep -qiF 'Program Files'"
    check "the program polls the sandbox at the address SERVICEURL preset" \
        wait_for 90 bash -c "(( \$(grep -c 'GET /api/v1/user/notification.* 200' '$runs/sandbox.log') > $polls ))"
    check "the program's log says that the address is the preset's" \
        grep -qF "service address: the IT department's preset" "$program_log"

    # 3. A major upgrade over the running program: it is ended, replaced and started again,
    # and one version is installed.
    old_pid=$(our_processes taskvale-zaza.exe | head -1)
    run_msiexec /i "$(windows_path "$msi")" /qn INTERVAL=15 AUTOSTART=1 ONLYNEW=1
    check "the upgrade succeeds" test "$msi_status" = 0
    check "ONLYNEW=1 is the machine's preset" test "$(reg_value "$machine_key" Tray_OnlyNew)" = "REG_DWORD 1"
    check "the upgrade ended the running program" wait_for 30 bash -c "! kill -0 '${old_pid:-0}' 2>/dev/null"
    check "the upgrade replaced the program" cmp -s "$installed_exe" "$build_dir/installer/taskvale-zaza.exe"
    check "the upgrade leaves one version installed" test "$(msi_products)" = 1
    check "the upgrade started the tray program again" wait_for 60 has_instance "Taskvale-Zaza"
    check "the upgrade keeps the user's settings" has_value "$settings" API-Key
    end_program taskvale-zaza.exe

    # 4. Policies show disabled on the settings page (the slider greyed, the click action "none"
    # named), and a save leaves the user's own value. A policy for the service's address comes
    # before the environment variable and the machine's preset, both pointed nowhere here.
    wine64 reg add "HKCU\\$settings" /v Tray_Interval /t REG_DWORD /d 42 /f </dev/null >/dev/null 2>&1
    wine64 "$program_path" </dev/null >>"$runs/msi-program.log" 2>&1 &
    check "the installed program runs for the policy" wait_for 60 has_instance "Taskvale-Zaza"
    wine64 "$program_path" </dev/null >>"$runs/msi-program.log" 2>&1 &
    check "the settings page shows, the interval the user's own" wait_for 30 has_window "Taskvale-Zaza $version"
    sleep 2
    interval_row_shot "$runs/interval-own.png"
    end_program taskvale-zaza.exe
    wine64 reg add "$policy_key" /v Tray_Interval /t REG_DWORD /d 42 /f </dev/null >/dev/null 2>&1
    wine64 reg add "$policy_key" /v CheckSingle /t REG_DWORD /d 4294967295 /f </dev/null >/dev/null 2>&1
    wine64 reg add "$policy_key" /v ServiceURL /d "https://localhost:$port" /f </dev/null >/dev/null 2>&1
    wine64 reg add "$machine_key" /v ServiceURL /d "https://localhost:1" /f </dev/null >/dev/null 2>&1
    wine64 reg add "HKCU\\$settings" /v Tray_Interval /t REG_DWORD /d 5 /f </dev/null >/dev/null 2>&1
    polls=$(count_logged 'GET /api/v1/user/notification.* 200')
    TASKVALE_SERVICE_URL=https://localhost:1 wine64 "$program_path" </dev/null >>"$runs/msi-program.log" 2>&1 &
    check "the installed program runs under the policy" wait_for 60 has_instance "Taskvale-Zaza"
    check "the program polls the sandbox at the policy's address, before the variable and the preset" \
        wait_for 90 bash -c "(( \$(grep -c 'GET /api/v1/user/notification.* 200' '$runs/sandbox.log') > $polls ))"
    check "the program's log says that the address is the policy's" \
        grep -qF "service address: the IT department's policy" "$program_log"
    wine64 "$program_path" </dev/null >>"$runs/msi-program.log" 2>&1 &
    check "the settings page shows under the policy" wait_for 30 has_window "Taskvale-Zaza $version"
    sleep 2
    interval_row_shot "$runs/interval-policy.png"
    ((screenshots)) && import -window root "$root/docs/windows-settings-policy.png" 2>/dev/null
    # The same value, 42, on both pictures: what differs is the disabled slider.
    check "the fixed interval shows disabled" pictures_differ "$runs/interval-own.png" "$runs/interval-policy.png"
    click_in "Taskvale-Zaza $version" "${settings_ok[@]}"
    check "OK saves and hides the page" wait_for 20 no_window "Taskvale-Zaza $version"
    check "the save keeps the user's own interval" test "$(reg_value "$settings" Tray_Interval)" = "REG_DWORD 5"
    check "the save writes no autostart value of the user's beside the machine's" no_value "$run_key" Harbolt
    wine64 reg delete "$policy_key" /f </dev/null >/dev/null 2>&1 || true
    wine64 reg delete "$machine_key" /v ServiceURL /f </dev/null >/dev/null 2>&1 || true

    # 5. msiexec /x while the program runs: it is ended and nothing of the package stays.
    run_msiexec /x "$(windows_path "$msi")" /qn
    check "msiexec /x succeeds" test "$msi_status" = 0
    check "msiexec /x ends the running program" wait_for 30 no_instance
    check "msiexec /x removes the program folder" wait_for 30 test ! -e "$program_files/Taskvale-Zaza"
    check "msiexec /x removes the Start-menu entry" no_machine_start_menu_entry
    check "msiexec /x removes the machine's Run value" no_value "$machine_run_key" Harbolt
    check "msiexec /x removes the presets" bash -c "! wine64 reg query '$machine_key' </dev/null >/dev/null 2>&1"
    check "msiexec /x removes the uninstall entry" test "$(msi_products)" = 0
    check "the user's settings stay" has_value "$settings" API-Key
    end_program taskvale-zaza.exe
}
