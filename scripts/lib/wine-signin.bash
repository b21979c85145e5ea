# Sourced by scripts/windows/wine-e2e.sh: signing in at a proxy as a Windows user, with Wine's
# SSPI. An MIT Kerberos realm of the run's own (krb5kdc on 127.0.0.1, its files in a throwaway
# folder, nothing under /etc used) and a squid that lets CONNECT through for a Kerberos ticket
# only (negotiate_kerberos_auth). Wine's SSPI does Kerberos through MIT's libraries with the
# ticket cache that KRB5CCNAME names: a throwaway one, into which Wine also writes the ticket that
# an explicit identity (the prompt's user name and password) gets.
#
# signin_scenarios runs: the poll with the ticket of kinit; an import run without a ticket, which
# asks in the prompt before it lists the companies, again after a wrong password with the user name
# kept ("Speichern" keeps the credentials in the Credential Manager); the next start signing in with them alone; and, the password changed, the
# refused credentials forgotten. It uses the functions and variables of wine-e2e.sh and
# wine-proxy.bash: check, wait_for, has_window, no_window, click_in, logged, count_logged,
# end_program, not_running, free_port, listens, polls, more_polls, uploads, more_uploads,
# $program, $runs, $home, $port, $probe.

realm=TASKVALE.TEST
signin_password=Kerberos-E2e-1

kdc_start() {
    kdc_dir=$(mktemp -d /tmp/taskvale-e2e-krb5-XXXXXX)
    # squid's helper, working as the user "proxy", reads the configuration and its keytab here.
    chmod 711 "$kdc_dir"
    kdc_port=$(free_port)
    cat >"$kdc_dir/krb5.conf" <<EOF2
[libdefaults]
  default_realm = $realm
  dns_lookup_kdc = false
  dns_lookup_realm = false
  dns_canonicalize_hostname = false
  rdns = false
  udp_preference_limit = 1
[realms]
  $realm = {
    kdc = 127.0.0.1:$kdc_port
  }
EOF2
    chmod 644 "$kdc_dir/krb5.conf"
    cat >"$kdc_dir/kdc.conf" <<EOF2
[kdcdefaults]
  kdc_ports = $kdc_port
  kdc_tcp_ports = $kdc_port
[realms]
  $realm = {
    database_name = $kdc_dir/principal
    key_stash_file = $kdc_dir/stash
    acl_file = $kdc_dir/kadm5.acl
    supported_enctypes = aes256-cts-hmac-sha1-96:normal
  }
[logging]
  kdc = FILE:$kdc_dir/kdc.log
EOF2
    export KRB5_CONFIG=$kdc_dir/krb5.conf KRB5_KDC_PROFILE=$kdc_dir/kdc.conf KRB5RCACHETYPE=none
    export KRB5CCNAME=FILE:$kdc_dir/ccache
    local master=taskvale-e2e-master
    # Passwords go through pipes, never on a command line.
    printf '%s\n%s\n' "$master" "$master" | kdb5_util create -s -r "$realm" >>"$runs/kdc-tools.log" 2>&1
    printf '%s\n%s\n' "$signin_password" "$signin_password" |
        kadmin.local -q "addprinc eva" >>"$runs/kdc-tools.log" 2>&1
    kadmin.local -q "addprinc -randkey HTTP/localhost" >>"$runs/kdc-tools.log" 2>&1
    kadmin.local -q "ktadd -k $kdc_dir/http.keytab HTTP/localhost" >>"$runs/kdc-tools.log" 2>&1
    [[ $(id -u) -ne 0 ]] || chown proxy:proxy "$kdc_dir/http.keytab"
    krb5kdc -n </dev/null >"$runs/krb5kdc.out" 2>&1 &
    kdc_pid=$!
}

signin_squid_start() { # service port
    signin_squid_dir=$(mktemp -d /tmp/taskvale-e2e-squid-XXXXXX)
    signin_squid_port=$(free_port)
    write_squid_config "$signin_squid_dir" "$signin_squid_port" taskvale-e2e-signin-proxy "$1" <<EOF2
auth_param negotiate program /usr/lib/squid/negotiate_kerberos_auth -k $kdc_dir/http.keytab -s HTTP/localhost@$realm
auth_param negotiate children 2 startup=1 idle=1
auth_param negotiate keep_alive on
acl login proxy_auth REQUIRED
http_access allow login
http_access deny all
EOF2
    /usr/sbin/squid -N -n "taskvalesignin$$" -f "$signin_squid_dir/squid.conf" </dev/null >"$runs/signin-squid.out" 2>&1 &
    signin_squid_pid=$!
}

signin_cleanup() {
    if [[ -n ${signin_squid_pid:-} ]]; then
        kill "$signin_squid_pid" 2>/dev/null || true
        wait "$signin_squid_pid" 2>/dev/null || true
        rm -f /dev/shm/"taskvalesignin$$"-*
    fi
    [[ -z ${kdc_pid:-} ]] || { kill "$kdc_pid" 2>/dev/null || true; wait "$kdc_pid" 2>/dev/null || true; }
    if [[ -n ${signin_squid_dir:-} ]]; then
        cp "$signin_squid_dir/access.log" "$runs/signin-squid-access.log" 2>/dev/null || true
        cp "$signin_squid_dir/cache.log" "$runs/signin-squid-cache.log" 2>/dev/null || true
        rm -rf "$signin_squid_dir"
    fi
    [[ -z ${kdc_dir:-} ]] || { cp "$kdc_dir/kdc.log" "$runs/kdc.log" 2>/dev/null || true; rm -rf "$kdc_dir"; }
    unset KRB5_CONFIG KRB5_KDC_PROFILE KRB5CCNAME KRB5RCACHETYPE https_proxy
    signin_squid_pid= kdc_pid= signin_squid_dir= kdc_dir=
}

signed_in_tunnels() { grep -c "TCP_TUNNEL/200 .* CONNECT localhost:$port eva@$realm" "$signin_squid_dir/access.log" 2>/dev/null || true; }
more_signed_in_tunnels() { (($(signed_in_tunnels) > $1)); }
credential_kept() { [[ $(wine64 "$probe" credential "Taskvale-Zaza Proxy localhost:$signin_squid_port" </dev/null 2>/dev/null | tr -d '\r') == "eva@$realm" ]]; }
no_credential_kept() { ! wine64 "$probe" credential "Taskvale-Zaza Proxy localhost:$signin_squid_port" </dev/null >/dev/null 2>&1; }

# The prompt as a user answers it: the user name (with the realm, which Wine's SSPI needs where
# Windows would take the machine's domain), Tab, the password, Tab, "Speichern", Return (OK).
answer_prompt() { # password
    xdotool type --delay 60 "eva@$realm"
    xdotool key Tab
    xdotool type --delay 60 "$1"
    xdotool key Tab space Return
}

# The prompt again after a refused password: the user name stands, the keyboard is in the password
# field.
answer_password() { # password
    xdotool type --delay 60 "$1"
    xdotool key Tab space Return
}

signin_scenarios() {
    trap 'signin_cleanup; proxy_cleanup; stop_all' EXIT
    kdc_start
    check "the Kerberos realm's KDC listens on 127.0.0.1" wait_for 30 listens "$kdc_port"
    signin_squid_start "$port"
    check "squid with negotiate_kerberos_auth listens" wait_for 30 listens "$signin_squid_port"
    export https_proxy=http://localhost:$signin_squid_port
    printf '<?xml version="1.0"?><Projekt name="Anmeldung"/>\n' >"$home/Anmeldung.velta"
    local velta tunnels_before polls_before uploads_before run
    velta=$(windows_path "$home/Anmeldung.velta")

    # 1. The user's ticket: Negotiate through Wine's SSPI, no question asked.
    printf '%s\n' "$signin_password" | kinit eva >>"$runs/kdc-tools.log" 2>&1
    tunnels_before=$(signed_in_tunnels)
    polls_before=$(polls)
    wine64 "$program" </dev/null >"$runs/signin-ticket.log" 2>&1 &
    check "Kerberos ticket: the poll reaches the service through the signing-in proxy" wait_for 90 more_polls "$polls_before"
    check "Kerberos ticket: squid's log shows the tunnel signed in as eva" wait_for 30 more_signed_in_tunnels "$tunnels_before"
    check "Kerberos ticket: no prompt" no_window "Anmeldung am Proxy"
    end_program taskvale-zaza.exe

    # 2. No ticket: an import run asks before it lists the companies; "Speichern" keeps the answer.
    kdestroy >/dev/null 2>&1 || true
    uploads_before=$(uploads)
    wine64 "$program" -tevraxml "$velta" </dev/null >"$runs/signin-prompt.log" 2>&1 &
    run=$!
    check "no ticket: the import run shows the prompt" wait_for 60 has_window "Anmeldung am Proxy"
    sleep 1
    shot proxy-sign-in
    # A wrong password first: the prompt comes back with the user name kept and the keyboard in
    # the password field, so the password alone answers it.
    answer_prompt "Falsch-$signin_password"
    sleep 3
    check "a refused password brings the prompt back" wait_for 60 has_window "Anmeldung am Proxy"
    sleep 1
    answer_password "$signin_password"
    check "prompt answered: the upload dialog lists the companies" wait_for 60 has_window "VELTA Uploader"
    check "\"Speichern\" keeps the credentials in the Credential Manager" credential_kept
    sleep 2
    click_in "VELTA Uploader" 250 65
    sleep 0.5
    click_in "VELTA Uploader" 418 172
    check "prompt answered: the file is uploaded" wait_for 60 more_uploads "$uploads_before"
    check "prompt answered: the import run ends" wait_for 60 not_running "$run"

    # 3. The next start signs in with the kept credentials alone (the ticket Wine got is gone).
    kdestroy >/dev/null 2>&1 || true
    tunnels_before=$(signed_in_tunnels)
    polls_before=$(polls)
    wine64 "$program" </dev/null >"$runs/signin-kept.log" 2>&1 &
    check "kept credentials: the poll gets through without a prompt" wait_for 90 more_polls "$polls_before"
    check "kept credentials: no prompt" no_window "Anmeldung am Proxy"
    end_program taskvale-zaza.exe

    # 4. The password changed: the timer's poll is refused, the kept credentials are forgotten,
    # and no window opens by itself.
    kdestroy >/dev/null 2>&1 || true
    printf '%s\n%s\n' "Changed-$signin_password" "Changed-$signin_password" |
        kadmin.local -q "cpw eva" >>"$runs/kdc-tools.log" 2>&1
    wine64 "$program" </dev/null >"$runs/signin-refused.log" 2>&1 &
    check "refused credentials are forgotten" wait_for 90 no_credential_kept
    check "refused credentials: the timer's poll opens no prompt" no_window "Anmeldung am Proxy"
    end_program taskvale-zaza.exe

    signin_cleanup
    trap 'proxy_cleanup; stop_all' EXIT
}
