#!/usr/bin/env bash
# Sets up and runs the update daemon locally on a fresh Debian 12, as root:
# installs the packages, builds airlift, then runs it in a throw-away device
# sandbox (own network, mount and PID namespaces; an overlay of / in which
# reboot, sysupgrade, sync and the init scripts are recording stubs) against a
# private broker on 127.0.0.1:1883 and the scripted update server on
# 127.0.0.1:8080. Nothing on the host is changed apart from the build tree and
# a work directory under /tmp. Ctrl-C stops everything.
#
# The server offers one application package once, signed at start with the
# development key of tests/fixtures/keys, so the run shows a whole update:
# check, offer, download, MD5, signature, extract, update script, version
# record, reboot (the stub restarts the daemon as the next boot), success
# report, idle. The steps are narrated as they happen and summed up at the end
# of the cycle; the daemon then idles until Ctrl-C.
#
# Beside it runs frontpanel, the IO manager daemon, on the GPIO simulator
# (tests/support/gpiosim, preloaded into the unchanged binary), with a private
# system bus and the fake network service. The run prints how to press the
# simulated button and how to send an LED code, and shows the four LED lines
# whenever one changes.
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

# ---------------------------------------------------------------- build
# The daemons this run builds; the development keys are what the package
# below is signed with.
# The simulator and the fake network service live with the tests; the
# frontpanel binary itself links the real libgpiod.
TARGETS=(airlift frontpanel gpiosim gpiosim-ctl fake_network_service)
bash scripts/install-deps.sh
cmake -S . -B build/local -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DAIRLIFT_DEV_KEYS=ON
cmake --build build/local -j"$(nproc)" --target "${TARGETS[@]}"
AIRLIFT="$SRC/build/local/airlift/airlift"
FRONTPANEL="$SRC/build/local/frontpanel/frontpanel"
GPIOSIM="$SRC/build/local/tests/support/gpiosim/libgpiosim.so"
GPIOSIM_CTL="$SRC/build/local/tests/support/gpiosim/gpiosim-ctl"
FAKE_NETWORK="$SRC/build/local/tests/support/fake_network_service"

WORK=$(mktemp -d /tmp/airlift-local.XXXXXX)
MAC="AA:BB:CC:00:11:22"
PORT=8080
BASE_URL="http://127.0.0.1:$PORT"

# ---------------------------------------------------------------- airlift
# The device runs application 1.0.0 (version number 100); the server offers 1.0.1 (101).
AIRLIFT_CONFIG="$WORK/gateway.json"
AIRLIFT_INFO="$WORK/version_info.json"
OFFER_NUMBER=101
OFFER_NAME="1.0.1"
OFFER_FILE="app-$OFFER_NAME.bin"

# The daemon's configuration for firmware $1 (number) named $2; the keys are the README's.
airlift_config() {
    cat <<EOF
{
   "macaddr" : "$MAC",
   "component_keepalive" : 10,
   "version_number" : $1,
   "firmware_version" : "$2",
   "led_version" : "v5",
   "main_component" : {
      "frontpanel" : {
         "LogFile" : "$WORK/frontpanel.log",
         "InstallPath" : "/opt/frontpanel",
         "RunPath" : "/opt/frontpanel/run"
      },
      "airlift" : {
         "LogFile" : "$WORK/airlift.log",
         "url_base" : "$BASE_URL",
         "InstallPath" : "/opt/airlift",
         "RunPath" : "/opt/airlift/run",
         "random_time" : 10,
         "api_key" : "LOCALDEVELOPMENTKEY0"
      }
   }
}
EOF
}

# The offered application package, as a maker builds one: a gzip'ed tar whose
# "update" directory holds script_update.sh, followed by the RSA signature over
# the file's first 2048 bytes, made with the development application key.
# Its script "installs" 1.0.1 by putting the configuration that names it in place.
airlift_package() {
    local dir="$WORK/package"
    mkdir -p "$dir/tree/update"
    airlift_config "$OFFER_NUMBER" "$OFFER_NAME" > "$dir/tree/update/gateway.json"
    cat > "$dir/tree/update/script_update.sh" <<EOF
#!/bin/sh
cp "\$(dirname "\$0")/gateway.json" '$AIRLIFT_CONFIG'
echo "script_update.sh: application $OFFER_NAME installed"
EOF
    # Filler, so the signed 2048 bytes are all archive.
    head -c 4096 /dev/urandom > "$dir/tree/update/filler.bin"
    tar czf "$dir/payload.tar.gz" -C "$dir/tree" .
    head -c 2048 "$dir/payload.tar.gz" |
        openssl dgst -sha256 -sign tests/fixtures/keys/test_app_private.pem -out "$dir/signature"
    cat "$dir/payload.tar.gz" "$dir/signature" > "$WORK/$OFFER_FILE"
    md5sum "$WORK/$OFFER_FILE" | cut -d' ' -f1
}

airlift_config 100 "1.0.0" > "$AIRLIFT_CONFIG"
echo '{}' > "$AIRLIFT_INFO"
OFFER_MD5=$(airlift_package)

# The update server's answers: this device is a KVR5 device, the first update
# check is offered the package, every later one nothing, status reports are
# accepted. Edit the file and POST it to /__control/script to script other
# answers while the daemon runs.
cat > "$WORK/server.json" <<EOF
{
  "routes": {
    "GET /": {"status": 200, "body": "ok"},
    "POST /mac/get-lrn": {"body": "{\"data\":{\"kvs\":[{\"mac\":\"$MAC\",\"kv_id\":1}]}}"},
    "POST /mac/convert": {"body": "{\"success\":true,\"statusCode\":200,\"data\":null}"},
    "POST /ota/check-update-ota": [
      {"body": "{\"success\":true,\"statusCode\":200,\"data\":{\"version_number\":$OFFER_NUMBER,\"version_name\":\"$OFFER_NAME\",\"version_min_id\":1,\"download_id\":\"dl-$OFFER_NUMBER\",\"link\":\"$BASE_URL/fw/$OFFER_FILE\",\"checksum\":\"$OFFER_MD5\"}}"},
      {"body": "{\"success\":true,\"statusCode\":200,\"data\":{}}"}
    ],
    "GET /fw/$OFFER_FILE": {"body_file": "$WORK/$OFFER_FILE"},
    "POST /ota/update-ota-status": {"body": "{\"success\":true,\"statusCode\":200,\"data\":null}"}
  }
}
EOF

# A reboot of the device restarts the daemon, as the next boot would.
mkdir -p "$WORK/sandbox/hooks"
printf '#!/bin/sh\nkill -USR1 1\n' > "$WORK/sandbox/hooks/reboot"
chmod 755 "$WORK/sandbox/hooks/reboot"

# ---------------------------------------------------------------- frontpanel
# Started inside the sandbox once the broker is up: a private system bus (the
# system bus policy, plus the device's own names), the fake network service on
# it, then the daemon with the GPIO simulator preloaded.
mkdir -p "$WORK/bus"
# The tests' bus configuration (tests/support/dbus), with no name refused.
sed -e "s|@SOCKET@|$WORK/bus/system_bus_socket|" -e "s|@IO_OWNER_RULE@||" \
    tests/support/dbus/system-bus.conf.in > "$WORK/bus/system.conf"
BUS="unix:path=$WORK/bus/system_bus_socket"
cat > "$WORK/frontpanel-start.sh" <<EOF
#!/bin/bash
mkdir -p /opt/frontpanel/run
dbus-daemon --fork --config-file='$WORK/bus/system.conf'
for _ in \$(seq 100); do [ -S '$WORK/bus/system_bus_socket' ] && break; sleep 0.1; done
'$FAKE_NETWORK' --calls '$WORK/network.calls' --address '$BUS' > '$WORK/network.out' 2>&1 &
exec env LD_PRELOAD='$GPIOSIM' GPIOSIM_SOCKET='$WORK/gpiosim.sock' GPIOSIM_LOG='$WORK/gpio.log' \\
    DBUS_SYSTEM_BUS_ADDRESS='$BUS' '$FRONTPANEL' -c '$AIRLIFT_CONFIG' > '$WORK/frontpanel.out' 2>&1
EOF

# ---------------------------------------------------------------- sandbox
SANDBOX_PID=""
TAIL_PID=""
cleanup() {
    trap '' INT TERM
    stop_sandbox "$SANDBOX_PID" "$WORK"
    if [ -n "$TAIL_PID" ]; then
        kill "$TAIL_PID" 2>/dev/null || true
    fi
    if [ -n "${LED_PID:-}" ]; then
        kill "$LED_PID" 2>/dev/null || true
    fi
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
    --server "bash '$WORK/frontpanel-start.sh' & exec /usr/bin/python3 '$SRC/tests/support/scripted_http_server.py' --port $PORT \
              --port-file '$WORK/server.port' --script '$WORK/server.json' \
              --requests-file '$WORK/requests.jsonl'" \
    --server-port "$PORT" \
    -- "$AIRLIFT" -c "$AIRLIFT_CONFIG" -o "$AIRLIFT_INFO" \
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

FORCE_CHECK="mosquitto_pub --unix $WORK/sandbox/mqtt.sock -t component/ota/control -m \\
    '{\"cmd\":\"set\",\"reqid\":\"local1\",\"source\":\"cli\",\"objects\":[{\"type\":\"ota\",\"data\":[{\"cmd\":\"requestCheckUpdateOta\",\"json_data\":{\"mac\":\"$MAC\"},\"force\":1}]}]}'"
cat <<EOF
airlift runs in a device sandbox. Work directory: $WORK
  daemon output     $WORK/sandbox/daemon.out  (log file: $WORK/airlift.log)
  stub calls        $WORK/sandbox/calls.log   (reboot, sysupgrade, init scripts...)
  bus traffic       $WORK/sandbox/bus.log
  server requests   $WORK/requests.jsonl
The server offers application $OFFER_NAME once; the update takes about a minute.
Force an update check from another terminal:
  $FORCE_CHECK

frontpanel runs beside it (output $WORK/frontpanel.out, log $WORK/frontpanel.log,
network service calls $WORK/network.calls). From another terminal:
  press and release the button:
    $GPIOSIM_CTL --socket $WORK/gpiosim.sock press
    $GPIOSIM_CTL --socket $WORK/gpiosim.sock release
  (two short presses: Wi-Fi off; hold 5-7 s: access-point mode; 7-9 s: network and
  factory reset; 20-30 s: web-server restart; 30-35 s: factory reset)
  send an LED code (2301: LED 2 blinks; 21: LED 2 on; 23: LED 2 off; 0000: all on):
    mosquitto_pub --unix $WORK/sandbox/mqtt.sock -t component/io/setting -m \\
      '{"cmd":"set","reqid":"led1","objects":[{"type":"io","data":[{"event_code":"2301"}]}]}'
The LED lines show below as they change ("LEDs 2:1 3:1 4:1 5:1", 1 = line high).
Ctrl-C stops everything.

EOF

# ---------------------------------------------------------------- narration
# Follows the daemon's output (all boots) and tells each step of the update
# as it happens; the summary comes once the device is idle on the new version.
STEPS=()
step() {
    local line
    line=$(printf '%4ds  %s' $((SECONDS - START)) "$*")
    echo "$line"
    STEPS+=("$line")
}

airlift_narrate() {
    local line boots=0 updated=0 idle_check=0 minutes="" name
    while IFS= read -r line; do
        case "$line" in
        *"Run airlift - Version"*)
            boots=$((boots + 1))
            if [ "$boots" = 1 ]; then
                step "boot: airlift starts on application 1.0.0"
            else
                step "next boot: the sandbox starts airlift again"
            fi ;;
        *"random time: "*)
            minutes=${line##*random time: } ;;
        *"Ping to Server successfully!"*)
            step "the update server answers" ;;
        *"Received Force OTA!!"*)
            step "force check received on the bus" ;;
        *"-> HTTP: "*"/ota/check-update-ota: "*)
            name=$(sed -n 's/.*"version_name":"\([^"]*\)".*/\1/p' <<< "$line")
            step "check: asks the server for an update, running $name"
            if [ "$updated" = 1 ]; then
                idle_check=1
            fi ;;
        *"<- HTTP: "*'"link"'*)
            step "offer: application $OFFER_NAME, MD5 $OFFER_MD5" ;;
        *"<- HTTP: "*)
            if [ "$idle_check" = 1 ]; then
                idle_check=0
                step "idle: nothing more on offer; next check in ${minutes:-?} minutes"
                if [ "$updated" = 1 ]; then
                    updated=2
                    airlift_summary
                fi
            fi ;;
        *"Download link: "*)
            step "download: ${line##*Download link: }" ;;
        *"File complete"*)
            step "MD5: the file matches the offered checksum" ;;
        *"Verify signature success: FW_APP"*)
            step "signature: the development application key verifies it" ;;
        *"Verify signature"*)
            step "signature: ${line##*] }" ;;
        *"File extract successfully!"*)
            step "extract: the package is unpacked into /opt/airlift/run" ;;
        *"File executed successfully!"*)
            step "script: update/script_update.sh ran and exited with 0" ;;
        *"SetValue key[updated] value[true]"*)
            step "version record: $OFFER_NAME written to the version-info file, \"updated\" true" ;;
        *"Rebooting KV"*)
            step "reboot: the stub restarts the daemon" ;;
        *'"errorMessage":"Upgrade successfully"'*)
            updated=1
            step "success report: \"Upgrade successfully\" sent to the server" ;;
        *'"status":3'*)
            step "failure report: ${line##*\"errorMessage\":}" ;;
        esac
    done
}

airlift_summary() {
    echo
    echo "The update, seconds after the start:"
    printf '  %s\n' "${STEPS[@]}"
    echo
    echo "airlift now idles on $OFFER_NAME. Force a check with the command above; Ctrl-C stops everything."
    echo
}

START=$SECONDS

# The four LED lines (gpiochip0 19, 18, 16, 15 for LEDs 2 to 5), one line per
# change, from the simulator's record of every write.
led_lines() {
    local at chip line value led2=- led3=- led4=- led5=- before
    while read -r at chip line value; do
        [ "$chip" = gpiochip0 ] || continue
        before="$led2$led3$led4$led5"
        case "$line" in
        19) led2=$value ;;
        18) led3=$value ;;
        16) led4=$value ;;
        15) led5=$value ;;
        *) continue ;;
        esac
        [ "$led2$led3$led4$led5" = "$before" ] && continue
        printf '%4ds  LEDs 2:%s 3:%s 4:%s 5:%s\n' $((SECONDS - START)) "$led2" "$led3" "$led4" "$led5"
    done
}
touch "$WORK/gpio.log"
tail -n +1 --pid="$SANDBOX_PID" -F "$WORK/gpio.log" 2>/dev/null | led_lines &
LED_PID=$!

touch "$WORK/sandbox/daemon.out"
# tail ends with the sandbox.
exec 3< <(tail -n +1 --pid="$SANDBOX_PID" -F "$WORK/sandbox/daemon.out" 2>/dev/null)
TAIL_PID=$!
airlift_narrate <&3
echo "The sandbox ended:"
cat "$WORK/harness.out"
