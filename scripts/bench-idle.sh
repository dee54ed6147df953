#!/usr/bin/env bash
# Idle cost of a daemon: its CPU time over a window in which it has nothing to
# do, next to a floor program (tests/bench/IdleFloor.cpp) that makes only the
# daemon's prescribed wakeups, both measured side by side. Prints both CPU
# times, their wakeups per second and the ratio daemon/floor. A benchmark, not
# a test: it asserts nothing, and a loaded machine moves the figures.
#
# As root (the daemon runs in tests/support/device_sandbox.sh: own namespaces,
# private broker, and by default the scripted update server, as
# scripts/run-local.sh does it). Builds a Release tree in build/bench.
#
#   bash scripts/bench-idle.sh [options]
#     --seconds N        measured window (default 60)
#     --floor "P ..."    the floor's wakeups: one word per thread, each a
#                        comma-separated cycle of waits in ms (cN: a timed
#                        wait on a condition), main thread first. Default,
#                        airlift's: "c10,100,50 5000 10000": the main loop's
#                        10 ms wait on its command queue, 100 ms and 50 ms
#                        pauses; the MQTT network thread, measured at one
#                        wakeup in 5 s when idle; the 10 s keepalive thread
#     --daemon "CMD"     daemon command line, run inside the sandbox; @WORK@ is
#                        the work directory, @BUILD@ the build tree (default:
#                        airlift with a local configuration written to @WORK@)
#     --target T         build target for the daemon (default airlift)
#     --sandbox-arg A    one more option for device_sandbox.sh (repeatable;
#                        given, it replaces airlift's default --setup/--server)
#     --idle "TEST"      shell test on the host that holds once the daemon idles
#                        (default: airlift's first update check was served)
#     --settle N         seconds to wait after that (default 5)
#     --keep             leave the work directory behind
#
# JOBS=N limits the build's parallel jobs (default: all cores).
# Frontpanel later: --target frontpanel --daemon "@BUILD@/frontpanel/frontpanel ..."
#   --floor "<its loop's pauses> <each thread's>" --sandbox-arg ... --idle "...".
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$(pwd)
source scripts/sandbox-lib.sh
BUILD="$SRC/build/bench"

SECONDS_WINDOW=60
FLOOR="c10,100,50 5000 10000"
DAEMON=""
TARGET=airlift
SANDBOX_ARGS=()
IDLE=""
SETTLE=5
KEEP=0
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) SECONDS_WINDOW=$2; shift 2 ;;
        --floor) FLOOR=$2; shift 2 ;;
        --daemon) DAEMON=$2; shift 2 ;;
        --target) TARGET=$2; shift 2 ;;
        --sandbox-arg) SANDBOX_ARGS+=("$2"); shift 2 ;;
        --idle) IDLE=$2; shift 2 ;;
        --settle) SETTLE=$2; shift 2 ;;
        --keep) KEEP=1; shift ;;
        *) echo "bench-idle.sh: unknown option $1" >&2; exit 2 ;;
    esac
done

if [ "$(id -u)" != 0 ]; then
    echo "bench-idle.sh: run as root (the sandbox needs namespaces and mounts)" >&2
    exit 1
fi

mkdir -p "$BUILD"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DAIRLIFT_DEV_KEYS=ON \
    > "$BUILD/bench-configure.log" 2>&1 || { cat "$BUILD/bench-configure.log" >&2; exit 1; }
cmake --build "$BUILD" -j"${JOBS:-$(nproc)}" --target "$TARGET" > "$BUILD/bench-build.log" 2>&1 ||
    { tail -n 30 "$BUILD/bench-build.log" >&2; exit 1; }
c++ -std=c++17 -O2 -pthread -I . tests/bench/IdleFloor.cpp -o "$BUILD/idle_floor"

WORK=$(mktemp -d /tmp/bench-idle.XXXXXX)
SANDBOX_PID=""
FLOOR_PID=""
cleanup() {
    trap '' INT TERM
    [ -n "$FLOOR_PID" ] && kill "$FLOOR_PID" 2>/dev/null && wait "$FLOOR_PID" 2>/dev/null || true
    stop_sandbox "$SANDBOX_PID" "$WORK"
    if [ "$KEEP" = 1 ]; then echo "Work directory kept: $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "$DAEMON" ]; then
    # airlift as scripts/run-local.sh runs it: a KVR5 device, nothing offered,
    # so after its first update check it idles for "random_time" minutes.
    MAC="AA:BB:CC:00:11:22"
    PORT=8080
    bash scripts/airlift-local-config.sh "$WORK" "$MAC" "$PORT"
    DAEMON="@BUILD@/airlift/airlift -c @WORK@/gateway.json -o @WORK@/version_info.json"
    if [ ${#SANDBOX_ARGS[@]} -eq 0 ]; then
        SANDBOX_ARGS=(--setup "mkdir -p /opt/airlift/run"
            --server "exec /usr/bin/python3 '$SRC/tests/support/scripted_http_server.py' \
                --port $PORT --port-file '$WORK/server.port' --script '$WORK/server.json' \
                --requests-file '$WORK/requests.jsonl'"
            --server-port "$PORT")
    fi
    [ -n "$IDLE" ] || IDLE="grep -q check-update-ota @WORK@/requests.jsonl"
fi
[ -n "$IDLE" ] || IDLE="true"
expand() { local t=${1//@WORK@/$WORK}; printf '%s' "${t//@BUILD@/$BUILD}"; }
read -r -a DAEMON_ARGV <<< "$(expand "$DAEMON")"
IDLE=$(expand "$IDLE")

setsid bash tests/support/device_sandbox.sh --work "$WORK" --bind "$SRC" "${SANDBOX_ARGS[@]}" \
    -- "${DAEMON_ARGV[@]}" > "$WORK/harness.out" 2>&1 < /dev/null &
SANDBOX_PID=$!

alive() { kill -0 "$SANDBOX_PID" 2>/dev/null || { cat "$WORK/harness.out" >&2; exit 1; }; }
echo "Waiting for the daemon to idle..."
for _ in $(seq 1200); do
    [ -s "$WORK/sandbox/daemon.pid" ] && bash -c "$IDLE" 2>/dev/null && break
    alive
    sleep 0.1
done
bash -c "$IDLE" || { echo "bench-idle.sh: the daemon never reached idle" >&2; exit 1; }

# The daemon's host PID: the child of the sandbox's init whose innermost
# namespace PID is the one in daemon.pid.
INIT=$(cat "$WORK/sandbox/init.pid")
NSPID=$(cat "$WORK/sandbox/daemon.pid")
DPID=""
for status in /proc/[0-9]*/status; do
    if awk -v init="$INIT" -v ns="$NSPID" \
        '/^PPid:/ { p = ($2 == init) } /^NSpid:/ { n = ($NF == ns) } END { exit !(p && n) }' \
        "$status" 2>/dev/null; then
        DPID=$(basename "$(dirname "$status")")
        break
    fi
done
[ -n "$DPID" ] || { echo "bench-idle.sh: daemon process not found" >&2; exit 1; }

read -r -a FLOOR_ARGV <<< "$FLOOR"
"$BUILD/idle_floor" "${FLOOR_ARGV[@]}" &
FLOOR_PID=$!
sleep "$SETTLE"

# CPU nanoseconds (scheduler accounting, all threads) and context switches.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print s + 0 }'; }
switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/ctxt_switches/ { s += $2 } END { print s + 0 }'
}

# User and system time in clock ticks (coarse, but tells where the time goes).
user_ticks() { awk '{ print $14 }' /proc/"$1"/stat; }
sys_ticks() { awk '{ print $15 }' /proc/"$1"/stat; }
sample() { echo "$(cpu_ns "$1") $(switches "$1") $(user_ticks "$1") $(sys_ticks "$1")"; }

read -r d_cpu0 d_sw0 d_ut0 d_st0 <<< "$(sample "$DPID")"
read -r f_cpu0 f_sw0 f_ut0 f_st0 <<< "$(sample "$FLOOR_PID")"
echo "Measuring ${SECONDS_WINDOW} s..."
sleep "$SECONDS_WINDOW"
read -r d_cpu1 d_sw1 d_ut1 d_st1 <<< "$(sample "$DPID")"
read -r f_cpu1 f_sw1 f_ut1 f_st1 <<< "$(sample "$FLOOR_PID")"
kill -0 "$DPID" 2>/dev/null || { echo "bench-idle.sh: the daemon ended during the window" >&2; exit 1; }

awk -v s="$SECONDS_WINDOW" -v name="$TARGET" -v pattern="$FLOOR" -v hz="$(getconf CLK_TCK)" \
    -v dc=$((d_cpu1 - d_cpu0)) -v ds=$((d_sw1 - d_sw0)) \
    -v du=$((d_ut1 - d_ut0)) -v dk=$((d_st1 - d_st0)) \
    -v fc=$((f_cpu1 - f_cpu0)) -v fs=$((f_sw1 - f_sw0)) \
    -v fu=$((f_ut1 - f_ut0)) -v fk=$((f_st1 - f_st0)) 'BEGIN {
    printf "window            %d s\n", s
    printf "%-16s  cpu %8.3f ms (user %4d ms, sys %4d ms)  wakeups %6.2f/s\n", name,
        dc / 1e6, du * 1000 / hz, dk * 1000 / hz, ds / s
    printf "%-16s  cpu %8.3f ms (user %4d ms, sys %4d ms)  wakeups %6.2f/s  pattern %s\n",
        "floor", fc / 1e6, fu * 1000 / hz, fk * 1000 / hz, fs / s, pattern
    if (fc > 0) printf "ratio             %.2f\n", dc / fc
}'
