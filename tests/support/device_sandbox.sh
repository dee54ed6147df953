#!/usr/bin/env bash
# Runs a daemon inside a throw-away device root that touches nothing of the host.
#
# As root: new mount, network and PID namespaces; a private loopback; an
# overlay of / on tmpfs entered with chroot; recording stubs in place of the
# device tools (reboot, sysupgrade, sync, jffs2reset, uci, wifi and the init
# scripts); a private mosquitto on 127.0.0.1:1883; an optional server process;
# then the daemon. Everything ends with the namespace.
#
# Usage:
#   device_sandbox.sh --work DIR [options] -- DAEMON [ARGS...]
#   device_sandbox.sh --probe        exit 0 when this machine can build the sandbox
# Options:
#   --work DIR            shared work directory, visible at the same path inside
#   --bind DIR            also show this host directory, read-only (repeatable)
#   --setup TEXT          shell text run inside the device root before anything starts
#   --server TEXT         shell text started inside before the daemon (the update server)
#   --server-port N       wait until something listens on 127.0.0.1:N before the daemon
#   --broker-user U       broker requires this user ...
#   --broker-password P   ... with this password (otherwise anonymous)
#   --no-daemon           start everything but the daemon
#
# Files under DIR/sandbox (read them from the host while it runs):
#   ready         written once broker, recorder and server are up
#   init.pid      host PID of the namespace's init (signals: TERM stops all,
#                 USR1 kills the daemon and starts it again, like a power cycle,
#                 USR2 stops the broker and starts it again)
#   calls.log     one line per stub call: its name and arguments, space separated
#   hooks/NAME    optional executable run by stub NAME with its arguments; its
#                 exit status becomes the stub's (e.g. "kill -USR1 1" = reboot)
#   bus.log       every bus message seen by a subscriber to "#": "topic payload"
#   mqtt.sock     the broker's unix socket, reachable from the host
#   daemon.out    the daemon's standard output and error
#   daemon.pid    the daemon's PID inside the namespace
#   daemon.exit   one line per daemon run with its exit status
#   server.out, mosquitto.log, drop_caches
set -euo pipefail

SCRIPT=$(readlink -f "$0")

die() { echo "device_sandbox: $*" >&2; exit 2; }

# Waits until `test_cmd` succeeds, polling every 50 ms for at most `tenths`/10 s.
poll() {
    local tenths=$1; shift
    local i
    for ((i = 0; i < tenths * 2; i++)); do
        if "$@"; then return 0; fi
        sleep 0.05
    done
    "$@"
}

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

WORK="" SETUP="" SERVER="" SERVER_PORT="" BUSER="" BPASS="" NO_DAEMON=0 STAGE=outer PROBE=0
BINDS=()
while [ $# -gt 0 ]; do
    case "$1" in
        --work) WORK=$2; shift 2 ;;
        --bind) BINDS+=("$2"); shift 2 ;;
        --setup) SETUP=$2; shift 2 ;;
        --server) SERVER=$2; shift 2 ;;
        --server-port) SERVER_PORT=$2; shift 2 ;;
        --broker-user) BUSER=$2; shift 2 ;;
        --broker-password) BPASS=$2; shift 2 ;;
        --no-daemon) NO_DAEMON=1; shift ;;
        --probe) PROBE=1; shift ;;
        --stage) STAGE=$2; shift 2 ;;
        --) shift; break ;;
        *) die "unknown option $1" ;;
    esac
done
DAEMON=("$@")

# Re-invocations carry every option along.
reinvoke_args() {
    local a=(--work "$WORK" --setup "$SETUP" --server "$SERVER" --server-port "$SERVER_PORT"
             --broker-user "$BUSER" --broker-password "$BPASS")
    local b
    for b in "${BINDS[@]}"; do a+=(--bind "$b"); done
    [ "$NO_DAEMON" = 1 ] && a+=(--no-daemon)
    [ "$PROBE" = 1 ] && a+=(--probe)
    printf '%s\0' "${a[@]}"
}

# ---------------------------------------------------------------- stage 1: host
if [ "$STAGE" = outer ]; then
    [ "$(id -u)" = 0 ] || die "must run as root"
    command -v unshare >/dev/null || die "unshare not found"
    if [ "$PROBE" = 1 ]; then
        WORK=$(mktemp -d /tmp/sandbox-probe.XXXXXX)
        trap 'rm -rf "$WORK"' EXIT
    fi
    [ -n "$WORK" ] && [ -d "$WORK" ] || die "--work DIR must name an existing directory"
    WORK=$(readlink -f "$WORK")
    [ "$PROBE" = 1 ] || [ "$NO_DAEMON" = 1 ] || [ ${#DAEMON[@]} -gt 0 ] || die "no daemon given"
    mkdir -p "$WORK/sandbox"
    mapfile -d '' args < <(reinvoke_args)
    # --kill-child: if this process dies, the namespace's init is killed, and
    # with it every process of the namespace.
    if [ "$PROBE" = 1 ]; then
        unshare --net --mount --pid --fork --kill-child=SIGKILL \
            "$SCRIPT" --stage ns "${args[@]}" -- "${DAEMON[@]}"
        exit $?
    fi
    exec unshare --net --mount --pid --fork --kill-child=SIGKILL \
        "$SCRIPT" --stage ns "${args[@]}" -- "${DAEMON[@]}"
fi

SBX="$WORK/sandbox"

# ---------------------------------------------- stage 2: in the namespaces, host fs
if [ "$STAGE" = ns ]; then
    # The host's /proc is still mounted here, so /proc/self/stat names this
    # shell by its host PID (read by the shell itself, not a child).
    read -r hostpid _ < /proc/self/stat
    mount --make-rprivate /
    ip link set lo up

    FS="$SBX/fs"
    mkdir -p "$FS"
    mount -t tmpfs tmpfs "$FS"
    mkdir -p "$FS/upper" "$FS/work" "$FS/root"
    mount -t overlay overlay -o lowerdir=/,upperdir="$FS/upper",workdir="$FS/work" "$FS/root"
    ROOT="$FS/root"
    mount -t proc proc "$ROOT/proc"
    mount --rbind /dev "$ROOT/dev"
    mount --rbind /sys "$ROOT/sys"
    mount -t tmpfs tmpfs "$ROOT/tmp"
    mkdir -p "$ROOT/run"
    mount -t tmpfs tmpfs "$ROOT/run"

    mkdir -p "$ROOT$WORK"
    mount --bind "$WORK" "$ROOT$WORK"
    for b in "${BINDS[@]}"; do
        b=$(readlink -f "$b")
        mkdir -p "$ROOT$b"
        mount --bind "$b" "$ROOT$b"
        mount -o remount,bind,ro "$ROOT$b"
    done

    # Writes to drop_caches would reach the host kernel: they land in a file.
    : > "$SBX/drop_caches"
    mount --bind "$SBX/drop_caches" "$ROOT/proc/sys/vm/drop_caches"

    if [ "$PROBE" = 1 ]; then
        chroot "$ROOT" /bin/true
        exit $?
    fi

    echo "$hostpid" > "$SBX/init.pid"
    cp "$SCRIPT" "$ROOT/sandbox-init.sh"
    mapfile -d '' args < <(reinvoke_args)
    exec chroot "$ROOT" /bin/bash /sandbox-init.sh --stage root "${args[@]}" -- "${DAEMON[@]}"
fi

# ------------------------------------------------- stage 3: PID 1 inside the root
[ "$STAGE" = root ] || die "unknown stage $STAGE"
cd /
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

# Recording stubs. Init scripts are logged by the path the daemon calls.
mkdir -p "$SBX/hooks" /etc/init.d /rom/Backup /zelmora /zigbee
: > "$SBX/calls.log"
make_stub() {
    local path=$1 name=$2 hook
    hook="$SBX/hooks/$(basename "$path")"
    rm -f "$path"
    cat > "$path" <<EOF
#!/bin/sh
# Recording stand-in: the sandbox never runs the real tool.
line='$name'
[ \$# -gt 0 ] && line="\$line \$*"
printf '%s\n' "\$line" >> '$SBX/calls.log'
[ -x '$hook' ] && exec '$hook' "\$@"
exit 0
EOF
    chmod 755 "$path"
}
for tool in reboot poweroff halt sysupgrade jffs2reset uci wifi; do
    make_stub "/usr/sbin/$tool" "$tool"
done
make_stub /usr/bin/sync sync
for svc in zelmora warderd uhttpd; do
    make_stub "/etc/init.d/$svc" "/etc/init.d/$svc"
done
echo "zigbee database" > /zelmora/zigbee.db

if [ -n "$SETUP" ]; then
    bash -c "$SETUP" > "$SBX/setup.out" 2>&1 || die "setup failed (see $SBX/setup.out)"
fi

PIDS=()
DPID=""
RESTART=0
stop_all() {
    trap '' TERM INT
    local p
    [ -n "$DPID" ] && kill -TERM "$DPID" 2>/dev/null || true
    for p in "${PIDS[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
    # The daemon or a server that ignores TERM is killed after 3 s.
    local deadline=$((SECONDS + 3))
    for p in $DPID "${PIDS[@]}"; do
        while kill -0 "$p" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.05; done
        kill -KILL "$p" 2>/dev/null || true
    done
    exit 0
}
power_cycle() {
    RESTART=1
    [ -n "$DPID" ] && kill -KILL "$DPID" 2>/dev/null || true
}
trap stop_all TERM INT
trap power_cycle USR1
trap restart_broker USR2

# Broker: loopback TCP for the daemon, a unix socket for the host side.
{
    echo "listener 1883 127.0.0.1"
    echo "listener 0 $SBX/mqtt.sock"
    echo "user root"
    echo "log_dest file $SBX/mosquitto.log"
    if [ -n "$BUSER" ]; then
        echo "allow_anonymous false"
        echo "password_file $SBX/mosquitto.passwd"
    else
        echo "allow_anonymous true"
    fi
} > "$SBX/mosquitto.conf"
BAUTH=()
if [ -n "$BUSER" ]; then
    : > "$SBX/mosquitto.passwd"
    mosquitto_passwd -b "$SBX/mosquitto.passwd" "$BUSER" "$BPASS"
    BAUTH=(-u "$BUSER" -P "$BPASS")
fi
rm -f "$SBX/mqtt.sock"
mosquitto -c "$SBX/mosquitto.conf" > /dev/null 2>&1 &
PIDS+=($!)
BROKER=0  # index of the broker in PIDS
poll 100 port_open 1883 || die "broker did not start (see $SBX/mosquitto.log)"
# Clients see the broker go away and come back; its sessions are lost.
restart_broker() {
    local old=${PIDS[$BROKER]}
    kill -TERM "$old" 2>/dev/null || true
    while kill -0 "$old" 2>/dev/null; do wait "$old" 2>/dev/null || true; done
    rm -f "$SBX/mqtt.sock"
    mosquitto -c "$SBX/mosquitto.conf" > /dev/null 2>&1 &
    PIDS[$BROKER]=$!
    poll 100 port_open 1883 || echo "device_sandbox: broker did not come back" >&2
    echo restarted >> "$SBX/broker.restarts"
}
poll 100 test -S "$SBX/mqtt.sock" || die "broker socket missing"

# Recorder of every bus message; the daemon starts only once it is subscribed.
: > "$SBX/bus.log"
mosquitto_sub -h 127.0.0.1 -p 1883 "${BAUTH[@]}" -t '#' -v >> "$SBX/bus.log" 2>/dev/null &
PIDS+=($!)
recorder_ready() {
    mosquitto_pub -h 127.0.0.1 -p 1883 "${BAUTH[@]}" -t sandbox/ready -m ready 2>/dev/null
    grep -q '^sandbox/ready ' "$SBX/bus.log"
}
poll 100 recorder_ready || die "bus recorder did not subscribe"

if [ -n "$SERVER" ]; then
    bash -c "$SERVER" > "$SBX/server.out" 2>&1 &
    PIDS+=($!)
    if [ -n "$SERVER_PORT" ]; then
        poll 100 port_open "$SERVER_PORT" || die "server did not listen on $SERVER_PORT"
    fi
fi

echo ready > "$SBX/ready"

if [ "$NO_DAEMON" = 1 ]; then
    while true; do sleep 1 & wait $! || true; done
fi

: > "$SBX/daemon.exit"
while true; do
    RESTART=0
    "${DAEMON[@]}" >> "$SBX/daemon.out" 2>&1 &
    DPID=$!
    echo "$DPID" > "$SBX/daemon.pid"
    # A trapped signal interrupts wait; wait again until the daemon is gone.
    # bash keeps a reaped child's status, so the last wait returns the real one.
    while kill -0 "$DPID" 2>/dev/null; do wait "$DPID" || true; done
    wait "$DPID" && status=0 || status=$?
    echo "$status" >> "$SBX/daemon.exit"
    DPID=""
    [ "$RESTART" = 1 ] && continue
    # The daemon ended on its own: keep the device up for the test to look at.
    while [ "$RESTART" = 0 ]; do sleep 1 & wait $! || true; done
done
