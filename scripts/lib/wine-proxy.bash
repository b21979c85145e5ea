# Sourced by scripts/windows/wine-e2e.sh: the program behind a proxy that the Windows user's own
# settings name, with no proxy variable in the environment. A squid on 127.0.0.1 lets CONNECT
# through to the sandbox's port only and logs each tunnel; the settings are written as Internet
# Options write them: the values under "Internet Settings" and the binary
# "Connections\DefaultConnectionSettings", which WinHTTP reads.
#
# proxy_scenarios runs both scenarios (a manual proxy; a configuration script served over http
# on loopback) with the functions and variables of wine-e2e.sh: check, wait_for, has_window,
# click_in, logged, count_logged, end_program, not_running, $program, $runs, $home, $port.

internet_settings='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# The binary value as Internet Options write it: version, change counter, flags (1 direct,
# 2 manual proxy, 4 configuration script, 8 automatic detection), then the proxy, its bypass
# list and the script's address, each as a length and its bytes.
connection_settings_hex() { # flags proxy bypass script
    le32() { printf '%02x%02x%02x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
    text() { le32 ${#1}; printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
    le32 0x46
    le32 1
    le32 "$1"
    text "$2"
    text "$3"
    text "$4"
    printf '%064d' 0
}

set_internet_settings() { # flags proxy bypass script
    local enable=0
    (($1 & 2)) && enable=1
    wine64 reg add "$internet_settings" /v ProxyEnable /t REG_DWORD /d "$enable" /f </dev/null >/dev/null 2>&1
    wine64 reg add "$internet_settings" /v ProxyServer /d "$2" /f </dev/null >/dev/null 2>&1
    wine64 reg add "$internet_settings" /v ProxyOverride /d "$3" /f </dev/null >/dev/null 2>&1
    if [[ -n $4 ]]; then
        wine64 reg add "$internet_settings" /v AutoConfigURL /d "$4" /f </dev/null >/dev/null 2>&1
    else
        wine64 reg delete "$internet_settings" /v AutoConfigURL /f </dev/null >/dev/null 2>&1 || true
    fi
    wine64 reg add "$internet_settings\\Connections" /v DefaultConnectionSettings /t REG_BINARY \
        /d "$(connection_settings_hex "$@")" /f </dev/null >/dev/null 2>&1
}

# A squid of the run's own in `folder` (squid.conf, its logs and pid file), listening on `port`
# and opening tunnels to the service's port alone; the lines on standard input (sign-in and
# access rules) follow.
write_squid_config() { # folder port name service-port
    {
        cat <<EOF
http_port 127.0.0.1:$2
visible_hostname $3
pid_filename $1/squid.pid
cache_log $1/cache.log
access_log stdio:$1/access.log
coredump_dir $1
cache_store_log none
netdb_filename none
pinger_enable off
logfile_rotate 0
buffered_logs off
cache deny all
cache_mem 8 MB
shutdown_lifetime 0 seconds
acl CONNECT method CONNECT
acl service_port port $4
http_access deny CONNECT !service_port
EOF
        cat
    } >"$1/squid.conf"
    # Started as root, squid works as the user "proxy", who writes the logs and the pid file.
    [[ $(id -u) -ne 0 ]] || chown -R proxy:proxy "$1"
}

start_squid() { # service port
    # Not in the scratch folder, which only its owner may enter: squid works as the user "proxy".
    squid_dir=$(mktemp -d /tmp/taskvale-e2e-squid-XXXXXX)
    squid_port=$(free_port)
    write_squid_config "$squid_dir" "$squid_port" taskvale-e2e-proxy "$1" <<EOF
http_access allow localhost
http_access deny all
EOF
    /usr/sbin/squid -N -n "taskvalee2e$$" -f "$squid_dir/squid.conf" </dev/null >"$runs/squid.out" 2>&1 &
    squid_pid=$!
}
listens() { bash -c "echo >/dev/tcp/127.0.0.1/$1" 2>/dev/null; }

start_script_server() { # serves $scratch/pac over http on loopback
    pac_port=$(free_port)
    python3 -m http.server "$pac_port" --bind 127.0.0.1 --directory "$scratch/pac" \
        </dev/null >"$runs/pac-server.log" 2>&1 &
    pac_pid=$!
}

proxy_cleanup() {
    [[ -z ${pac_pid:-} ]] || kill "$pac_pid" 2>/dev/null || true
    if [[ -n ${squid_pid:-} ]]; then
        kill "$squid_pid" 2>/dev/null || true
        wait "$squid_pid" 2>/dev/null || true
        # A squid that did not end normally leaves its shared memory behind.
        rm -f /dev/shm/"taskvalee2e$$"-*
    fi
    if [[ -n ${squid_dir:-} ]]; then
        cp "$squid_dir/access.log" "$runs/squid-access.log" 2>/dev/null || true
        cp "$squid_dir/cache.log" "$runs/squid-cache.log" 2>/dev/null || true
        rm -rf "$squid_dir"
    fi
    pac_pid= squid_pid= squid_dir=
}

polls() { count_logged 'GET /api/v1/user/notification.* 200'; }
more_polls() { (($(polls) > $1)); }
uploads() { count_logged 'POST /api/v1/project/import/store.* 201'; }
more_uploads() { (($(uploads) > $1)); }
tunnels() { grep -c "TCP_TUNNEL/200 .* CONNECT localhost:$port " "$squid_dir/access.log" 2>/dev/null || true; }
more_tunnels() { (($(tunnels) >= $1)); }

# The poll of a stored key and an import run, each through squid.
poll_and_import_through_proxy() { # name
    local name=$1 before polls run uploads_before
    before=$(tunnels)
    polls=$(polls)
    wine64 "$program" </dev/null >"$runs/proxy-$name-poll.log" 2>&1 &
    check "$name: the poll reaches the service" wait_for 90 more_polls "$polls"
    check "$name: squid's log shows the poll's tunnel" wait_for 30 more_tunnels $((before + 1))
    end_program taskvale-zaza.exe

    before=$(tunnels)
    uploads_before=$(uploads)
    wine64 "$program" -tevraxml "$velta" </dev/null >"$runs/proxy-$name-import.log" 2>&1 &
    run=$!
    check "$name: the upload dialog lists the companies" wait_for 60 has_window "VELTA Uploader"
    sleep 2
    click_in "VELTA Uploader" 250 65
    sleep 0.5
    click_in "VELTA Uploader" 418 172
    check "$name: the file is uploaded" wait_for 60 more_uploads "$uploads_before"
    check "$name: the import run ends" wait_for 60 not_running "$run"
    check "$name: squid's log shows the companies' and the upload's tunnels" more_tunnels $((before + 2))
}

proxy_scenarios() {
    # Nothing from the environment: only the Windows settings name the proxy.
    unset https_proxy HTTPS_PROXY http_proxy HTTP_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
    trap 'proxy_cleanup; stop_all' EXIT
    printf '<?xml version="1.0"?><Projekt name="Proxy"/>\n' >"$home/Proxy.velta"
    velta=$(windows_path "$home/Proxy.velta")
    start_squid "$port"
    check "squid listens on 127.0.0.1" wait_for 30 listens "$squid_port"

    # A manual proxy for every scheme. Internet Options' "Bypass the proxy for local addresses"
    # (<local>) stays off: the sandbox is "localhost".
    set_internet_settings 3 "127.0.0.1:$squid_port" "*.corp.example" ""
    poll_and_import_through_proxy "manual proxy"

    # A configuration script, fetched over http from loopback.
    mkdir -p "$scratch/pac"
    cat >"$scratch/pac/proxy.pac" <<EOF
function FindProxyForURL(url, host) {
    if (shExpMatch(host, "*.corp.example")) return "DIRECT";
    return "PROXY 127.0.0.1:$squid_port; DIRECT";
}
EOF
    start_script_server
    check "the configuration script is served on 127.0.0.1" wait_for 30 listens "$pac_port"
    set_internet_settings 5 "" "" "http://127.0.0.1:$pac_port/proxy.pac"
    poll_and_import_through_proxy "configuration script"
    check "configuration script: the script was fetched" grep -q 'GET /proxy.pac' "$runs/pac-server.log"

    set_internet_settings 1 "" "" ""
    proxy_cleanup
    trap stop_all EXIT
}
