#!/usr/bin/env bash
# Measures the IO manager daemon, as root, in a device sandbox (the GPIO
# simulator preloaded, a private broker; no system bus):
#   1. publish -> LED line change latency over 200 LED codes (p50, p99), from
#      the publish time to the simulator's time stamp of the line write;
#   2. the daemon's idle CPU over 60 s next to a floor program making only the
#      wakeups its loops are prescribed (scripts/bench-idle.sh): the main loop's
#      10 ms wait on its command queue and its 100 ms and 50 ms pauses, the
#      request thread's 5 ms waits on its code queue (both as condition waits,
#      as the queue makes them), the button thread's 100 ms poll and the MQTT
#      network thread's wakeup every 5 s; the button event thread and the GLib
#      loop sleep until something happens.
# A figure script, not a test: it prints numbers and judges nothing.
#
#   bash scripts/bench-frontpanel.sh [--codes N] [--idle SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$(pwd)
source scripts/sandbox-lib.sh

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

# The simulator is built with the tests, so in a tree of its own beside
# bench-idle.sh's build/bench.
BUILD="$SRC/build/bench-frontpanel"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DAIRLIFT_DEV_KEYS=ON \
    > /dev/null
cmake --build "$BUILD" -j"${JOBS:-4}" --target frontpanel gpiosim > /dev/null
FRONTPANEL="$BUILD/frontpanel/frontpanel"
GPIOSIM="$BUILD/tests/support/gpiosim/libgpiosim.so"

WORK=$(mktemp -d /tmp/frontpanel-bench.XXXXXX)
# Read-only inside the sandbox: the log goes to the device's own /tmp.
CONFIG="$WORK/config/gateway.json"
mkdir -p "$WORK/config"
cat > "$CONFIG" <<JSON
{
   "macaddr" : "02:00:00:00:00:01",
   "led_version" : "v5",
   "component_keepalive" : 30,
   "main_component" : {
      "frontpanel" : { "LogFile" : "/tmp/frontpanel.log", "InstallPath" : "/", "RunPath" : "/" }
   }
}
JSON

SANDBOX_PID="" PUB_PID=""
cleanup() {
    trap '' INT TERM
    [ -n "$PUB_PID" ] && kill "$PUB_PID" 2>/dev/null || true
    stop_sandbox "$SANDBOX_PID" "$WORK"
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# ---------------------------------------------------------------- latency
setsid bash tests/support/device_sandbox.sh --work "$WORK" --bind "$SRC" \
    -- /usr/bin/env LD_PRELOAD="$GPIOSIM" GPIOSIM_LOG="$WORK/gpio.log" \
       DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WORK/no-bus" \
       "$FRONTPANEL" -c "$CONFIG" \
    > "$WORK/harness.out" 2>&1 < /dev/null &
SANDBOX_PID=$!

# Up once the first pass has set all four lines (four writes of 1).
lines_set() {
    local n
    n=$(grep -c ' gpiochip0 .* 1$' "$1" 2>/dev/null) || true
    [ "${n:-0}" -ge 4 ]
}
for _ in $(seq 300); do
    lines_set "$WORK/gpio.log" && break
    sleep 0.1
done
lines_set "$WORK/gpio.log" || {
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
kill "$PUB_PID" 2>/dev/null || true
PUB_PID=""
stop_sandbox "$SANDBOX_PID" "$WORK"
SANDBOX_PID=""

# ---------------------------------------------------------------- idle CPU
bash scripts/bench-idle.sh --seconds "$IDLE" --target frontpanel \
    --daemon "/usr/bin/env LD_PRELOAD=$GPIOSIM GPIOSIM_LOG=@WORK@/gpio.log \
              DBUS_SYSTEM_BUS_ADDRESS=unix:path=@WORK@/no-bus @BUILD@/frontpanel/frontpanel -c $CONFIG" \
    --sandbox-arg --bind --sandbox-arg "$WORK/config" \
    --idle "[ \$(grep -c ' gpiochip0 .* 1\$' @WORK@/gpio.log) -ge 4 ]" \
    --floor "c10,100,50 c5 100 5000"
