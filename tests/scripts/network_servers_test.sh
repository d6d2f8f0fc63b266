#!/usr/bin/env bash
# Checks scripts/network-servers, the network edition's part of scripts/run, on installations the
# package's setup makes in temporary folders: with port 5135 held by another program (as another
# user's host holds it) the host takes the next free port and the desktop's settings name it; a
# run whose host cannot start stops the cluster it started and the host, and leaves running what
# an earlier run started; scripts/run --network after the single-user edition; and scripts/run
# --network stopped before it printed its database's first password, then run again.
#
#   tests/scripts/network_servers_test.sh path/to/package path/to/scripts
set -uo pipefail

if [[ $# -ne 2 || ! -x $1/setup || ! -x $2/network-servers ]]; then
    echo "usage: $0 path/to/package path/to/scripts" >&2
    exit 2
fi
package=$(cd "$1" && pwd)
servers=$(cd "$2" && pwd)/network-servers

# shellcheck source=tests/scripts/cases.sh
source "$(dirname "${BASH_SOURCE[0]}")/cases.sh"

work=$(mktemp -d)
chmod 755 "$work"
export HOME=$work/home TMPDIR=$work
mkdir -p "$HOME"

pgbin=/usr/lib/postgresql/15/bin
[[ -x $pgbin/pg_ctl ]] || pgbin=$(pg_config --bindir)
if [[ $(id -u) -eq 0 ]]; then
    as_pg() { (cd / && runuser -u postgres -- "$@"); }
else
    as_pg() { "$@"; }
fi

listener=
installations=()
cleanup() {
    [[ -z $listener ]] || kill "$listener" 2>/dev/null
    for home in "${installations[@]}"; do
        pid=$(cat "$home/orvex-host.pid" 2>/dev/null)
        [[ ! $pid =~ ^[0-9]+$ || $(cat "/proc/$pid/comm" 2>/dev/null) != orvex-host ]] || kill "$pid"
        if [[ -e $home/pgdata ]]; then
            pgdata=$(readlink -f "$home/pgdata")
            as_pg "$pgbin/pg_ctl" -D "$pgdata" -m immediate -w stop >/dev/null 2>&1
            [[ $pgdata == "$home/pgdata" ]] || rm -rf -- "$pgdata"
        fi
    done
    rm -rf -- "$work"
}
trap cleanup EXIT

# An installation of both parts of the network edition in its own folder with its own settings,
# as one user of the machine has it; prints the folder.
install_network_edition() {
    local home=$work/$1
    installations+=("$home")
    for part in server client; do
        ORVEX_REGISTRY=$home.registry "$package/setup" --unattended --target "$home" --edition Net --part $part \
            >"$work/setup.out" 2>&1 || fail "setup --part $part: $(cat "$work/setup.out")"
    done
}
# scripts/network-servers for the installation; its output in $work/<name>.out, its exit status.
run_servers() {
    ORVEX_HOME=$work/$1 ORVEX_REGISTRY=$work/$1.registry "$servers" >"$work/$1.out" 2>&1
}
# The desktop's server host in the installation's settings.
remote_host() {
    awk '/^\[/ { inside = ($0 ~ /\\Desktop\]$/); next }
         inside && index($0, "\"RemoteHost\"=") == 1 { v = substr($0, 14); gsub(/"/, "", v); print v }' \
        "$work/$1.registry/HKEY_CURRENT_USER.reg" 2>/dev/null
}
host_pid() { cat "$work/$1/orvex-host.pid" 2>/dev/null; }
# True when the process listens on the TCP port.
listens_on() { ss -ltnpH "( sport = :$2 )" 2>/dev/null | grep -q "pid=$1,"; }
cluster_runs() { as_pg "$pgbin/pg_ctl" -D "$(readlink -f "$work/$1/pgdata")" status >/dev/null 2>&1; }
# Puts a host in place of the installed one that stops at once, as one that cannot listen does.
break_host() {
    printf '#!/bin/sh\necho "orvex-host: cannot listen on $2" >&2\nexit 1\n' >"$work/$1/bin/orvex-host"
    chmod 755 "$work/$1/bin/orvex-host"
}
mend_host() { cp "$package/server/orvex-host" "$work/$1/bin/orvex-host"; }

# Another program on 5135 for the whole test. A host of another test may hold the port for a while
# and then let it go, so the listener waits until it holds the port itself.
python3 -c '
import socket, sys, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
for _ in range(600):
    try:
        s.bind(("127.0.0.1", 5135)); s.listen(1)
        break
    except OSError:
        time.sleep(0.5)
else:
    sys.exit(1)
open(sys.argv[1], "w").close()
time.sleep(3600)' "$work/listener.ready" &
listener=$!
for ((i = 0; i < 3100; i++)); do [[ ! -e $work/listener.ready ]] || break; sleep 0.1; done
[[ -e $work/listener.ready ]] || { echo "port 5135 never came free for the test's own listener"; exit 1; }

begin "with 5135 held by another program the host takes the next free port, and the desktop is set to it"
install_network_edition second
run_servers second || fail "the run failed: $(cat "$work/second.out")"
pid=$(host_pid second)
address=$(remote_host second)
port=${address##*:}
[[ $address =~ ^127\.0\.0\.1:[0-9]+$ && $port -gt 5135 && $port -le 5234 ]] || fail "RemoteHost is '$address'"
listens_on "$pid" "$port" || fail "orvex-host (pid $pid) does not listen on $port: $(ss -ltnpH "( sport = :$port )")"
grep -q "started orvex-host on $address" "$work/second.out" || fail "the run said: $(cat "$work/second.out")"
# On the cluster it made itself, the run gave its role the right to bound clients' temporary files.
grep -q "GRANT SET ON PARAMETER" "$work/second.out" && fail "the run told to grant what it could grant: $(cat "$work/second.out")"
# A second run finds the host where it runs and keeps the desktop pointed at it.
run_servers second || fail "the second run failed: $(cat "$work/second.out")"
grep -q "orvex-host is running on $address (pid $pid" "$work/second.out" || fail "the second run said: $(cat "$work/second.out")"
[[ $(remote_host second) == "$address" ]] || fail "after the second run RemoteHost is '$(remote_host second)'"
end

begin "a run after setup replaced the host's program restarts the host it started, and says so"
pid=$(host_pid second)
address=$(remote_host second)
# As setup replaces a file: a new file renamed over the old name.
cp "$package/server/orvex-host" "$work/second/bin/orvex-host.new" && mv -f "$work/second/bin/orvex-host.new" "$work/second/bin/orvex-host"
run_servers second || fail "the run failed: $(cat "$work/second.out")"
new=$(host_pid second)
[[ $new =~ ^[0-9]+$ && $new != "$pid" ]] || fail "the host was not restarted (pid $new, was $pid): $(cat "$work/second.out")"
[[ /proc/$new/exe -ef $work/second/bin/orvex-host ]] ||
    fail "the host's program is not the installed one: $(readlink "/proc/$new/exe")"
[[ ! -e /proc/$pid || $(cat "/proc/$pid/comm" 2>/dev/null) != orvex-host ]] || fail "the old host (pid $pid) still runs"
listens_on "$new" "${address##*:}" || fail "the restarted host does not listen on $address"
[[ $(remote_host second) == "$address" ]] || fail "after the restart RemoteHost is '$(remote_host second)'"
grep -q "restarted orvex-host on $address" "$work/second.out" || fail "the run said: $(cat "$work/second.out")"
# Nothing replaced since: the next run leaves it running.
run_servers second || fail "the next run failed: $(cat "$work/second.out")"
[[ $(host_pid second) == "$new" ]] || fail "a run with nothing replaced restarted the host"
end

begin "a run whose host cannot start stops the cluster it created and leaves no host behind"
install_network_edition broken
break_host broken
run_servers broken && fail "the run succeeded: $(cat "$work/broken.out")"
grep -q "orvex-host stopped" "$work/broken.out" || fail "the run said: $(cat "$work/broken.out")"
grep -q "stopped the PostgreSQL cluster this run started" "$work/broken.out" || fail "the run said: $(cat "$work/broken.out")"
[[ -f $work/broken/pgdata/PG_VERSION ]] || fail "no cluster was created"
cluster_runs broken && fail "the cluster the failed run created still runs"
[[ -z $(remote_host broken) ]] || fail "the failed run set RemoteHost to '$(remote_host broken)'"
# Mended, the next run starts the same cluster again and the host with it.
mend_host broken
run_servers broken || fail "the run after the mend failed: $(cat "$work/broken.out")"
cluster_runs broken || fail "the run after the mend left the cluster stopped"
listens_on "$(host_pid broken)" "$(remote_host broken | sed 's/.*://')" || fail "the mended run's host does not listen"
end

begin "a failed run leaves running the cluster an earlier run started"
pid=$(host_pid broken)
if [[ $pid =~ ^[0-9]+$ ]]; then
    kill "$pid"
    for ((i = 0; i < 100; i++)); do [[ -e /proc/$pid ]] || break; sleep 0.1; done
fi
break_host broken
run_servers broken && fail "the run succeeded: $(cat "$work/broken.out")"
grep -q "stopped the PostgreSQL cluster" "$work/broken.out" && fail "the run stopped a cluster it did not start"
cluster_runs broken || fail "the cluster an earlier run started was stopped"
end

begin "scripts/run --network after the single-user edition says nothing of setting a database it sets itself"
# scripts/run over the build the package came from, without a display, so it ends once set up.
run_script() {
    env -u DISPLAY -u WAYLAND_DISPLAY ORVEX_BUILD_DIR="$(dirname "$package")" ORVEX_HOME="$work/switched" \
        ORVEX_REGISTRY="$work/switched.registry" "$(dirname "$servers")/run" "$@" >"$work/switched.out" 2>&1
}
installations+=("$work/switched")
run_script || fail "scripts/run: $(tail -n 20 "$work/switched.out")"
run_script --network || fail "scripts/run --network: $(tail -n 20 "$work/switched.out")"
grep -q "不再是服务器的数据库" "$work/switched.out" && fail "the run told to set the database it sets itself: $(cat "$work/switched.out")"
ORVEX_REGISTRY=$work/switched.registry "$work/switched/bin/orvex-install" --check --edition net ||
    fail "the run left the network edition without its database: $(cat "$work/switched.out")"
end

begin "two scripts/run --network at once run one after the other: one password shown, and the database keeps it"
installations+=("$work/twice")
mkdir -p "$work/twice"
for n in 1 2; do
    env -u DISPLAY -u WAYLAND_DISPLAY ORVEX_BUILD_DIR="$(dirname "$package")" ORVEX_HOME="$work/twice" \
        ORVEX_REGISTRY="$work/twice.registry" "$(dirname "$servers")/run" --network >"$work/twice.$n.out" 2>&1 &
    eval "run$n=\$!"
done
wait "$run1" || fail "the first run failed: $(tail -n 20 "$work/twice.1.out")"
wait "$run2" || fail "the second run failed: $(tail -n 20 "$work/twice.2.out")"
[[ $(cat "$work/twice.1.out" "$work/twice.2.out" | grep -c "超级用户是 admin, 初始密码: [A-Za-z0-9]\{12\}$") -eq 1 ]] ||
    fail "not exactly one password was shown: $(cat "$work/twice.1.out" "$work/twice.2.out")"
cat "$work/twice.1.out" "$work/twice.2.out" | grep -q "初始密码从未显示过\|could not be made" &&
    fail "one run undid the other's: $(cat "$work/twice.1.out" "$work/twice.2.out")"
[[ -z $(find "$work/twice" -name '*.password-not-shown' -print -quit) ]] || fail "a marker stayed after the password was shown"
ORVEX_REGISTRY=$work/twice.registry "$work/twice/bin/orvex-install" --check --edition net ||
    fail "the network edition is not set up after both runs"
end

begin "scripts/run --network stopped after its database and host: the next run sets and shows a new password"
# The whole run killed (its process group, in a session of its own) once its servers run, before
# it printed the password it held.
installations+=("$work/stopped")
stopped_run() {
    env -u DISPLAY -u WAYLAND_DISPLAY ORVEX_BUILD_DIR="$(dirname "$package")" ORVEX_HOME="$work/stopped" \
        ORVEX_REGISTRY="$work/stopped.registry" "$@" setsid "$(dirname "$servers")/run" --network >"$work/stopped.out" 2>&1
}
stopped_run ORVEX_SETUP_STOP_AT=servers
status=$?
[[ $status -eq 137 ]] || fail "the stopped run ended with $status: $(tail -n 20 "$work/stopped.out")"
grep -q "初始密码: " "$work/stopped.out" && fail "the stopped run printed a password: $(cat "$work/stopped.out")"
stopped_run || fail "the next run failed: $(tail -n 20 "$work/stopped.out")"
grep -q "初始密码从未显示过: 为超级用户 admin 设置新的密码, 数据库中的数据不变" "$work/stopped.out" ||
    fail "the next run did not say it gave admin a new password: $(cat "$work/stopped.out")"
[[ $(grep -c "超级用户是 admin, 初始密码: [A-Za-z0-9]\{12\}$" "$work/stopped.out") -eq 1 ]] ||
    fail "the next run did not show one password: $(cat "$work/stopped.out")"
[[ -z $(find "$work/stopped" -name '*.password-not-shown' -print -quit) ]] || fail "the marker stayed after the password was shown"
ORVEX_REGISTRY=$work/stopped.registry "$work/stopped/bin/orvex-install" --check --edition net ||
    fail "the network edition is not set up after the password was shown"
# Shown, the database is the user's: a third run keeps it without a word of a password.
stopped_run || fail "the third run failed: $(tail -n 20 "$work/stopped.out")"
grep -q "初始密码" "$work/stopped.out" && fail "the third run spoke of a password: $(cat "$work/stopped.out")"
end

finish
