#!/usr/bin/env bash
# Measures the IO manager daemon, as root, in a device sandbox (the GPIO
# simulator preloaded, a private broker; no system bus):
#   1. publish -> LED line change latency over 200 LED codes (p50, p99), from
#      the publish time to the simulator's time stamp of the line write;
#   2. the daemon's idle CPU over 60 s, next to a small program that does
#      only the wakeups the daemon's loops are prescribed
#      (scripts/bench/prescribed_wakeups.cpp).
# A figure script, not a test: it prints numbers and judges nothing.
#
#   bash scripts/bench-frontpanel.sh [--codes N] [--idle SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$(pwd)

CODES=200
IDLE=60
while [ $# -gt 0 ]; do
    case "$1" in
        --codes) CODES=$2; shift 2 ;;
        --idle) IDLE=$2; shift 2 ;;
        *) echo "usage: $0 [--codes N] [--idle SECONDS]" >&2; exit 2 ;;
    esac
done
if [ "$(id -u)" != 0 ]; then
    echo "bench-frontpanel.sh: run as root (the sandbox needs namespaces and mounts)" >&2
    exit 1
fi

BUILD=build/bench
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DAIRLIFT_DEV_KEYS=ON > /dev/null
cmake --build "$BUILD" -j4 --target frontpanel gpiosim > /dev/null
FRONTPANEL="$SRC/$BUILD/frontpanel/frontpanel"
GPIOSIM="$SRC/$BUILD/tests/support/gpiosim/libgpiosim.so"

WORK=$(mktemp -d /tmp/frontpanel-bench.XXXXXX)
g++ -O2 -std=c++17 -pthread -o "$WORK/prescribed_wakeups" scripts/bench/prescribed_wakeups.cpp

cat > "$WORK/gateway.json" <<JSON
{
   "macaddr" : "02:00:00:00:00:01",
   "led_version" : "v5",
   "component_keepalive" : 30,
   "main_component" : {
      "frontpanel" : { "LogFile" : "$WORK/frontpanel.log", "InstallPath" : "/", "RunPath" : "/" }
   }
}
JSON

SANDBOX_PID="" PUB_PID="" REF_PID=""
cleanup() {
    trap '' INT TERM
    [ -n "$PUB_PID" ] && kill "$PUB_PID" 2>/dev/null || true
    [ -n "$REF_PID" ] && kill "$REF_PID" 2>/dev/null || true
    if [ -n "$SANDBOX_PID" ]; then
        if [ -s "$WORK/sandbox/init.pid" ]; then
            kill -TERM "$(cat "$WORK/sandbox/init.pid")" 2>/dev/null || true
        else
            kill -TERM "$SANDBOX_PID" 2>/dev/null || true
        fi
        wait "$SANDBOX_PID" 2>/dev/null || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

setsid bash tests/support/device_sandbox.sh --work "$WORK" --bind "$SRC" \
    -- /usr/bin/env LD_PRELOAD="$GPIOSIM" GPIOSIM_LOG="$WORK/gpio.log" \
       DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WORK/no-bus" \
       "$FRONTPANEL" -c "$WORK/gateway.json" \
    > "$WORK/harness.out" 2>&1 < /dev/null &
SANDBOX_PID=$!

# Up once the first pass has set all four lines (four writes of 1).
lines_set() {
    local n
    n=$(grep -c ' gpiochip0 .* 1$' "$WORK/gpio.log" 2>/dev/null) || true
    [ "${n:-0}" -ge 4 ]
}
for _ in $(seq 300); do
    lines_set && break
    sleep 0.1
done
lines_set || {
    echo "the daemon did not come up:" >&2; cat "$WORK/harness.out" "$WORK/sandbox/daemon.out" >&2
    exit 1
}

# One publisher connection for every code, fed line by line.
mkfifo "$WORK/codes"
mosquitto_pub --unix "$WORK/sandbox/mqtt.sock" -t component/io/setting -l < "$WORK/codes" &
PUB_PID=$!
exec 3> "$WORK/codes"
# Subscribed once a code gets through.
for _ in $(seq 100); do
    echo '{"cmd":"set","reqid":"w","objects":[{"type":"io","data":[{"event_code":"23"}]}]}' >&3
    sleep 0.3
    grep -q ' gpiochip0 19 0$' "$WORK/gpio.log" && break
done
echo '{"cmd":"set","reqid":"w","objects":[{"type":"io","data":[{"event_code":"21"}]}]}' >&3
sleep 1

# LED 2 (line 19) alternates, so each code changes the line. The pauses
# between codes vary, so publishes fall at every phase of the main loop.
: > "$WORK/publishes"
for i in $(seq "$CODES"); do
    if [ $((i % 2)) = 1 ]; then code=23 value=0; else code=21 value=1; fi
    now=${EPOCHREALTIME/./}
    echo "{\"cmd\":\"set\",\"reqid\":\"b$i\",\"objects\":[{\"type\":\"io\",\"data\":[{\"event_code\":\"$code\"}]}]}" >&3
    echo "${now}000 19 $value" >> "$WORK/publishes"
    sleep "0.$((250 + RANDOM % 200))"
done
sleep 1
exec 3>&-
/usr/bin/python3 scripts/bench/frontpanel_figures.py "$WORK/publishes" "$WORK/gpio.log"

# Idle CPU: the daemon's host PID is the one running our configuration.
DAEMON_PID=""
for p in /proc/[0-9]*; do
    if tr '\0' ' ' 2>/dev/null < "$p/cmdline" | grep -q "^$FRONTPANEL -c $WORK/gateway.json"; then
        DAEMON_PID=${p#/proc/}
    fi
done
[ -n "$DAEMON_PID" ] || { echo "daemon process not found" >&2; exit 1; }
"$WORK/prescribed_wakeups" &
REF_PID=$!
sleep 5
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
d0=$(cpu_ticks "$DAEMON_PID"); r0=$(cpu_ticks "$REF_PID")
sleep "$IDLE"
d1=$(cpu_ticks "$DAEMON_PID"); r1=$(cpu_ticks "$REF_PID")
hz=$(getconf CLK_TCK)
/usr/bin/python3 - "$d0" "$d1" "$r0" "$r1" "$hz" "$IDLE" <<'PY'
import sys
d0, d1, r0, r1, hz, idle = (int(x) for x in sys.argv[1:])
daemon = (d1 - d0) / hz / idle * 100
ref = (r1 - r0) / hz / idle * 100
ratio = daemon / ref if ref > 0 else float("inf")
print("idle CPU over %d s: daemon %.2f %%, prescribed wakeups alone %.2f %%, ratio %.2f"
      % (idle, daemon, ref, ratio))
PY
