# Sourced by scripts/windows/wine-e2e.sh: one program per user session and the ways out of its
# windows, as a Windows user meets them. A second start hands over to the running program and
# ends; the settings page closed with Alt+F4 or Escape leaves the program in the tray, unsaved;
# the upload dialog's close cancels the import run with exit status 2.
#
# instance_scenarios runs them with the functions and variables of wine-e2e.sh and of
# wine-e2e-installer.bash (our_processes): check, wait_for,
# has_window, no_window, has_tray_icon, click_in, end_program, not_running, reg_value, $program,
# $settings, $version, $runs, $home, $menu_bar. A usable key must be stored.

one_program() { [[ $(our_processes taskvale-zaza.exe | wc -l) == 1 ]]; }
ended_with() { # pid status
    local status=0
    wait "$1" || status=$?
    [[ $status == "$2" ]]
}
# A key press in the window with the given title: a click on an inert spot of its client area
# (a label) gives it the focus first.
key_in() { # title x y key
    click_in "$1" "$2" "$3" || return 1
    sleep 0.5
    xdotool key "$4"
}

instance_scenarios() {
    local page="Taskvale-Zaza $version" label=(20 $((14 + menu_bar))) key_before second import_run
    wine64 "$program" </dev/null >"$runs/instance-first.log" 2>&1 &
    check "a stored key starts the program into the tray" wait_for 90 has_tray_icon
    sleep 2

    wine64 "$program" </dev/null >"$runs/instance-second.log" 2>&1 &
    second=$!
    check "a second start ends" wait_for 30 not_running "$second"
    check "a second start ends with status 0" ended_with "$second" 0
    check "the running program shows its settings page" wait_for 20 has_window "$page"
    check "one program runs" one_program

    key_before=$(reg_value "$settings" API-Key)
    key_in "$page" "${label[@]}" alt+F4
    check "Alt+F4 hides the settings page" wait_for 20 no_window "$page"
    sleep 1
    check "Alt+F4 leaves the program running" one_program
    check "Alt+F4 saves nothing" test "$(reg_value "$settings" API-Key)" == "$key_before"

    wine64 "$program" </dev/null >"$runs/instance-third.log" 2>&1 &
    check "another start shows the settings page again" wait_for 30 has_window "$page"
    sleep 1
    # No click first: the page that a second start shows has the keyboard.
    xdotool key Escape
    check "Escape hides the settings page" wait_for 20 no_window "$page"
    sleep 1
    check "Escape leaves the program running" one_program

    printf '<?xml version="1.0"?><Projekt name="Nebenher"/>\n' >"$home/Nebenher.velta"
    wine64 "$program" -tevraxml "$(windows_path "$home/Nebenher.velta")" </dev/null >"$runs/instance-import.log" 2>&1 &
    import_run=$!
    check "an import run runs beside the tray program" wait_for 60 has_window "VELTA Uploader"
    sleep 1
    key_in "VELTA Uploader" 10 10 alt+F4
    check "closing the upload dialog ends the import run" wait_for 30 not_running "$import_run"
    check "the closed import run ends with status 2" ended_with "$import_run" 2
    check "the tray program goes on" one_program
    end_program taskvale-zaza.exe
}
