# Sourced by scripts/windows/wine-e2e.sh: the installer and the uninstaller over a running
# Taskvale-Zaza, and the relocated copy's command line. Uses the script's helpers (check,
# wait_for, reg_value, has_value, no_value, start_menu_entry, windows_path, has_tray_icon,
# end_program) and its variables (probe, installer, build_dir, runs, settings, run_key,
# uninstall_key, key).
#
# The installer ends a running program through its instance window (a hidden top-level
# window of class TaskvaleZazaInstance, titled "Taskvale-Zaza" for the tray program, that
# ends the program on WM_CLOSE as "Beenden" does).

# The Unix processes of this prefix whose command line names $1 (other Wine prefixes on the
# machine may run programs of the same name).
our_processes() {
    local pid
    for pid in $(pgrep -f -- "$1" || true); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
    done
    return 0
}
command_lines() { wine64 "$probe" commandline "$1" </dev/null 2>/dev/null | tr -d '\r'; }
instances() { wine64 "$probe" instances </dev/null 2>/dev/null | tr -d '\r'; }
has_instance() { instances | grep -q -- " $1\$"; }
no_instance() { [[ -z $(instances) ]]; }
is_running() { [[ -n $(command_lines "$1") ]]; }

# --- the relocated copy: the old path, which names the key, is on no command line -----------
relocated_copy_checks() { # the copy's file name
    local exe_name=$1
    check "the relocated copy runs" wait_for 30 is_running "$exe_name"
    command_lines "$exe_name" >"$runs/relocated-command-line.txt"
    check "the relocated copy's command line is the program and \"-i\" alone" \
        grep -qE "^\"?[^\"]*$exe_name\"? +\"?-i\"?\$" "$runs/relocated-command-line.txt"
    check "the relocated copy's command line holds no key" \
        bash -c "! grep -qF -- '$key' '$runs/relocated-command-line.txt'"
    local pid leaked=0
    for pid in $(our_processes "$exe_name"); do
        grep -qF -- "$key" "/proc/$pid/cmdline" && leaked=1
    done
    check "the relocated copy's process shows no key to other users either" test "$leaked" = 0
}

# --- the installer over a running program ----------------------------------------------------
run_installer() { # installer arguments...; its exit status in installer_status
    installer_status=0
    wine64 "$(windows_path "$installer")" "$@" </dev/null >>"$runs/installer.log" 2>&1 || installer_status=$?
}
# The installer with its pages, in the background, as a double click starts it.
installer_title="Installation von Taskvale-Zaza $version"
run_installer_shown() {
    wine64 "$(windows_path "$installer")" </dev/null >>"$runs/installer.log" 2>&1 &
}
# The question that "Abbrechen" asks (MUI_ABORTWARNING, the installer's own German text).
abort_question_shown() {
    windows | grep -q 'Möchten Sie die Installation von Taskvale-Zaza wirklich abbrechen? Es wird nichts verändert.'
}
no_abort_question() { ! abort_question_shown; }
# A key for the installer's window: a click on its page's text gives it the focus first.
installer_key() {
    click_in "$installer_title" 200 120 || return 1
    sleep 0.5
    xdotool key "$1"
}
run_uninstaller() {
    wine64 "$(windows_path "$installed/Uninstall.exe")" /S </dev/null >>"$runs/installer.log" 2>&1 || true
}

# Makes the installed program a file that differs from the installer's, as an older build
# would, so that a replacement shows.
place_older_copy() {
    printf 'an older build' >>"$installed/taskvale-zaza.exe"
    cp "$installed/taskvale-zaza.exe" "$runs/running-copy.exe"
}
# Starts it and waits for its instance window.
start_running_copy() {
    place_older_copy
    wine64 "$(windows_path "$installed/taskvale-zaza.exe")" </dev/null >>"$runs/running-copy.log" 2>&1 &
    wait_for 90 has_instance "Taskvale-Zaza"
}
same_as_shipped() { cmp -s "$installed/taskvale-zaza.exe" "$build_dir/installer/taskvale-zaza.exe"; }
same_as_running_copy() { cmp -s "$installed/taskvale-zaza.exe" "$runs/running-copy.exe"; }
no_leftovers() { ! ls "$installed"/*.new "$installed"/*.old >/dev/null 2>&1; }
installed_program_value() { echo "\"$(windows_path "$installed/taskvale-zaza.exe")\""; }

installer_scenarios() {
    local local_appdata stopped
    local_appdata=$(wine64 cmd /c echo %LOCALAPPDATA% </dev/null 2>/dev/null | tr -d '\r')
    installed=$(wine64 winepath -u "$local_appdata\\Programs\\Taskvale-Zaza" </dev/null 2>/dev/null | tr -d '\r')

    # 1. A first installation, per user.
    end_program taskvale-zaza.exe
    run_installer /S
    check "the installer puts the program into the user's programs" wait_for 30 test -f "$installed/taskvale-zaza.exe"
    check "the installer adds a Start-menu entry" start_menu_entry
    check "the installer adds the uninstall entry" has_value "$uninstall_key" DisplayVersion
    if [[ -f $build_dir/installer/Uninstall.exe ]]; then
        check "the installed uninstaller is the signed one" cmp -s "$installed/Uninstall.exe" "$build_dir/installer/Uninstall.exe"
    fi
    wine64 "$(windows_path "$installed/taskvale-zaza.exe")" </dev/null >"$runs/installed.log" 2>&1 &
    check "the installed program starts into the tray" wait_for 90 has_tray_icon
    end_program taskvale-zaza.exe
    # As if the user had ticked "Autostart".
    wine64 reg add "HKCU\\$run_key" /v Harbolt /d "$(installed_program_value)" /f </dev/null >/dev/null 2>&1

    # 2. The same version again while the tray program runs: it is ended, replaced and
    # started again; the settings and the autostart value stay.
    check "a tray program runs from the install folder" start_running_copy
    run_installer /S
    check "an update over the running program succeeds" test "$installer_status" = 0
    check "the update replaces the running program's file" same_as_shipped
    check "the update leaves no temporary file" no_leftovers
    check "the update starts the program again" wait_for 30 is_running taskvale-zaza.exe
    check "the program is back in the tray" wait_for 90 has_tray_icon
    check "the update keeps the settings" has_value "$settings" API-Key
    check "the update keeps the autostart value" test "$(reg_value "$run_key" Harbolt)" = "REG_SZ $(installed_program_value)"
    end_program taskvale-zaza.exe # the program the installer started again

    # 2b. The same over the installer's pages, as a user runs it: one page says what replaces
    # what and that the running program will be ended; "Abbrechen" asks first, "Nein" goes back
    # to the page and "Ja" leaves everything as it was; "Installieren" goes on.
    check "a tray program runs for the installer's pages" start_running_copy
    run_installer_shown
    check "over an installed copy the installer shows its page" wait_for 60 has_window "$installer_title"
    check "the page says which version replaces which" \
        bash -c "wine64 '$probe' windows </dev/null 2>/dev/null | grep -q 'Taskvale-Zaza $version ersetzt die installierte Version $version'"
    check "the page says that the running program will be ended" \
        bash -c "wine64 '$probe' windows </dev/null 2>/dev/null | grep -q 'läuft gerade; es wird dafür beendet'"
    ((screenshots)) && import -window root "$root/docs/windows-installer-update.png" 2>/dev/null
    installer_key Escape || true
    check "\"Abbrechen\" asks before it ends the installer" wait_for 20 abort_question_shown
    xdotool key n # "Nein"
    check "\"Nein\" goes back to the installer's page" wait_for 20 no_abort_question
    check "the installer's page is still there" has_window "$installer_title"
    installer_key Escape || true
    wait_for 20 abort_question_shown && xdotool key Return # "Ja", the default
    check "\"Abbrechen\" and \"Ja\" end the installer" wait_for 30 no_window "$installer_title"
    check "after \"Abbrechen\" the program runs on" has_instance "Taskvale-Zaza"
    check "after \"Abbrechen\" the program is as it was" same_as_running_copy
    run_installer_shown
    check "the page shows again" wait_for 60 has_window "$installer_title"
    installer_key Return || true
    check "\"Installieren\" replaces the running program" wait_for 60 same_as_shipped
    wait_for 30 has_window "$installer_title" && { installer_key Return || true; } # the last page: "Fertig stellen"
    check "the installer ends after its last page" wait_for 30 no_window "$installer_title"
    check "the program runs again after the update" wait_for 60 has_instance "Taskvale-Zaza"
    end_program taskvale-zaza.exe

    # 3. A program that does not answer (stopped, so its window cannot) is ended all the same.
    check "a tray program runs again" start_running_copy
    stopped=$(our_processes taskvale-zaza.exe)
    check "the running program is stopped" test -n "$stopped"
    [[ -n $stopped ]] && kill -STOP $stopped
    run_installer /S
    check "an update over a program that does not answer succeeds" test "$installer_status" = 0
    check "the program that did not answer was ended and replaced" same_as_shipped
    for pid in $stopped; do kill -CONT "$pid" 2>/dev/null || true; done
    end_program taskvale-zaza.exe # the program the installer started again

    # 4. A file that cannot be written (another program holds it, as a scanner may): the
    # update ends with a message and the program stays as it was.
    place_older_copy
    wine64 "$probe" hold "$(windows_path "$installed/taskvale-zaza.exe")" 60 </dev/null >"$runs/hold.log" 2>&1 &
    local holder=$!
    wait_for 20 grep -qs holding "$runs/hold.log" || true
    run_installer /S
    check "an update that cannot replace a file fails" test "$installer_status" != 0
    check "the failed update leaves the program as it was" same_as_running_copy
    check "the failed update leaves no temporary file" no_leftovers
    kill "$holder" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true
    wine64 taskkill /F /IM wine_probe.exe </dev/null >/dev/null 2>&1 || true

    # 5. Uninstalling while the program runs: it is ended and everything of it goes; the
    # settings stay.
    run_installer /S
    check "a tray program runs for the uninstaller" start_running_copy
    run_uninstaller
    check "the uninstaller ends the running program" wait_for 60 no_instance
    check "the uninstaller removes the program folder" wait_for 30 test ! -e "$installed"
    check "the uninstaller removes the Start-menu entry" no_start_menu_entry
    check "the uninstaller removes the Run value that starts its program" no_value "$run_key" Harbolt
    check "the uninstaller removes its uninstall entry" no_value "$uninstall_key" DisplayVersion
    check "the user's settings stay" has_value "$settings" API-Key

    # 6. An autostart value of a copy elsewhere (one started from the download folder) stays.
    run_installer /S
    local elsewhere='"C:\users\Jürgen Maier\Downloads\Taskvale-Setup.exe"'
    wine64 reg add "HKCU\\$run_key" /v Harbolt /d "$elsewhere" /f </dev/null >/dev/null 2>&1
    run_uninstaller
    check "the uninstaller removes the program folder again" wait_for 30 test ! -e "$installed"
    check "the uninstaller keeps the Run value of a copy elsewhere" test "$(reg_value "$run_key" Harbolt)" = "REG_SZ $elsewhere"
}
