# Sourced by the scripts that run a daemon in tests/support/device_sandbox.sh
# in the background.

# stop_sandbox PID WORK: ends the sandbox started as PID with work directory
# WORK and waits for it. The namespace's init stops the daemon, server and
# broker by PID; before init is up, the sandbox's own process is signalled.
stop_sandbox() {
    local pid=$1 work=$2
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
    if [ -s "$work/sandbox/init.pid" ]; then
        kill -TERM "$(cat "$work/sandbox/init.pid")" 2>/dev/null || true
    else
        kill -TERM "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
}
