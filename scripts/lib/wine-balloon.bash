# Sourced by scripts/windows/wine-e2e.sh: a click on the tray icon's balloon leads to what it
# announced, as the Windows notification area reports it (NIN_BALLOONUSERCLICK to the icon's
# window, sent by wine_probe balloonclick): the summary "Neue Nachrichten: N" to the list window, a
# notification's own balloon to its link in the browser. Wine's browser is a script that notes the
# addresses it is given.
#
# balloon_scenarios runs them with the functions and variables of wine-e2e.sh: check, wait_for,
# has_window, no_window, has_tray_icon, count_logged, end_program, $probe, $program, $settings, $runs,
# $scratch, $port. A usable key must be stored.

balloon_polled() { (($(count_logged 'GET /api/v1/user/notification.* 200') > $1)); }
opened_in_browser() { grep -qx -- "$1" "$scratch/opened-in-browser.txt" 2>/dev/null; }

balloon_scenarios() {
    local polls
    printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$scratch/opened-in-browser.txt" >"$scratch/note-browser"
    chmod +x "$scratch/note-browser"
    wine64 reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$scratch/note-browser" /f \
        </dev/null >/dev/null 2>&1

    polls=$(count_logged 'GET /api/v1/user/notification.* 200')
    wine64 "$program" </dev/null >"$runs/balloon-summary.log" 2>&1 &
    check "balloons: the tray icon shows" wait_for 60 has_tray_icon
    check "balloons: the first poll reaches the service" wait_for 60 balloon_polled "$polls"
    sleep 2
    check "balloons: the poll alone shows no list" no_window "Harbolt Nachrichten"
    wine64 "$probe" balloonclick taskvale-zaza.exe </dev/null >>"$runs/balloon-summary.log" 2>&1
    check "a click on the summary balloon shows the list" wait_for 20 has_window "Harbolt Nachrichten"
    end_program taskvale-zaza.exe

    # One balloon per notification, 3 s apart: the last one shown is the last notification's.
    wine64 reg add "HKCU\\$settings" /v Tray_ShowEvery /t REG_DWORD /d 1 /f </dev/null >/dev/null 2>&1
    polls=$(count_logged 'GET /api/v1/user/notification.* 200')
    wine64 "$program" </dev/null >"$runs/balloon-message.log" 2>&1 &
    check "balloons: the first poll with a balloon per notification" wait_for 90 balloon_polled "$polls"
    sleep 15
    check "balloons: nothing is opened before the click" test ! -s "$scratch/opened-in-browser.txt"
    wine64 "$probe" balloonclick taskvale-zaza.exe </dev/null >>"$runs/balloon-message.log" 2>&1
    check "a click on a notification's balloon opens its link" \
        wait_for 20 opened_in_browser "https://localhost:$port/projects/318/files"
    end_program taskvale-zaza.exe
    wine64 reg delete "HKCU\\$settings" /v Tray_ShowEvery /f </dev/null >/dev/null 2>&1 || true
}
