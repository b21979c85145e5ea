# Sourced by the scripts that start harbolt-sandbox, the local stand-in service.
#
# start_sandbox PROGRAM FOLDER LOG starts the sandbox with FOLDER as its folder and its
# output in LOG, and waits up to 10 s for it to listen. It sets sandbox_pid (at once, so
# that a caller's clean-up can stop it), and service_url and ca_file once it listens;
# it returns 1 when the sandbox did not come up.

# The sandbox's default key, which the demo profile and the package test store.
sandbox_demo_key=DemoSandboxKey0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN

start_sandbox() {
    local program=$1 folder=$2 log=$3
    "$program" --folder "$folder" >"$log" 2>&1 &
    sandbox_pid=$!
    service_url=
    ca_file=
    for _ in $(seq 100); do
        service_url=$(sed -n 's/^listening //p' "$log")
        [[ -n $service_url ]] && break
        kill -0 "$sandbox_pid" 2>/dev/null || break
        sleep 0.1
    done
    [[ -n $service_url ]] || return 1
    ca_file=$(sed -n 's/^ca-certificate //p' "$log")
}
