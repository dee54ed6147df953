#!/usr/bin/env bash
# Sets up and runs the update daemon locally on a fresh Debian 12, as root:
# installs the packages, builds airlift, then runs it in a throw-away device
# sandbox (own network, mount and PID namespaces; an overlay of / in which
# reboot, sysupgrade, sync and the init scripts are recording stubs) against a
# private broker on 127.0.0.1:1883 and the scripted update server on
# 127.0.0.1:8080. Nothing on the host is changed apart from the build tree and
# a work directory under /tmp. Ctrl-C stops everything.
#
#   bash scripts/run-local.sh [--keep]    --keep: leave the work directory behind
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$(pwd)
source scripts/sandbox-lib.sh

KEEP=0
[ "${1:-}" = "--keep" ] && KEEP=1

if [ "$(id -u)" != 0 ]; then
    echo "run-local.sh: run as root (the sandbox needs namespaces and mounts)" >&2
    exit 1
fi

bash scripts/install-deps.sh
cmake -S . -B build/local -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF
cmake --build build/local -j"$(nproc)" --target airlift
AIRLIFT="$SRC/build/local/airlift/airlift"

WORK=$(mktemp -d /tmp/airlift-local.XXXXXX)
MAC="AA:BB:CC:00:11:22"
PORT=8080

# The daemon's configuration, its version record and the update server's
# answers (server.json: nothing on offer). Edit server.json and POST it to
# /__control/script to script other answers while the daemon runs.
bash scripts/airlift-local-config.sh "$WORK" "$MAC" "$PORT"

SANDBOX_PID=""
cleanup() {
    trap '' INT TERM
    stop_sandbox "$SANDBOX_PID" "$WORK"
    [ -n "${TAIL_PID:-}" ] && kill "$TAIL_PID" 2>/dev/null || true
    if [ "$KEEP" = 1 ]; then
        echo "Work directory kept: $WORK"
    else
        rm -rf "$WORK"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# setsid: Ctrl-C reaches this script only, which then stops the sandbox in order.
setsid bash tests/support/device_sandbox.sh --work "$WORK" --bind "$SRC" \
    --setup "mkdir -p /opt/airlift/run" \
    --server "exec /usr/bin/python3 '$SRC/tests/support/scripted_http_server.py' --port $PORT \
              --port-file '$WORK/server.port' --script '$WORK/server.json' \
              --requests-file '$WORK/requests.jsonl'" \
    --server-port "$PORT" \
    -- "$AIRLIFT" -c "$WORK/gateway.json" -o "$WORK/version_info.json" \
    > "$WORK/harness.out" 2>&1 < /dev/null &
SANDBOX_PID=$!

for _ in $(seq 300); do
    [ -e "$WORK/sandbox/daemon.pid" ] && break
    if ! kill -0 "$SANDBOX_PID" 2>/dev/null; then
        echo "The sandbox did not come up:" >&2
        cat "$WORK/harness.out" >&2
        exit 1
    fi
    sleep 0.1
done

cat <<EOF
airlift runs in a device sandbox. Work directory: $WORK
  daemon output     $WORK/sandbox/daemon.out  (log file: $WORK/airlift.log)
  stub calls        $WORK/sandbox/calls.log   (reboot, sysupgrade, init scripts...)
  bus traffic       $WORK/sandbox/bus.log
  server requests   $WORK/requests.jsonl
Force an update check from another terminal:
  mosquitto_pub --unix $WORK/sandbox/mqtt.sock -t component/ota/control -m \\
    '{"cmd":"set","reqid":"local1","source":"cli","objects":[{"type":"ota","data":[{"cmd":"requestCheckUpdateOta","json_data":{"mac":"$MAC"},"force":1}]}]}'
Ctrl-C stops everything.

EOF
touch "$WORK/sandbox/calls.log" "$WORK/sandbox/bus.log" "$WORK/requests.jsonl"
tail -n +1 -F "$WORK/sandbox/daemon.out" "$WORK/sandbox/calls.log" "$WORK/sandbox/bus.log" \
    "$WORK/requests.jsonl" &
TAIL_PID=$!
wait "$SANDBOX_PID" || true
echo "The sandbox ended:"
cat "$WORK/harness.out"
