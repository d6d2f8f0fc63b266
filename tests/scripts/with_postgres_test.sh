#!/usr/bin/env bash
# Checks scripts/with-postgres: the command reaches the server over TCP with the
# exported settings, and the server and its folder are gone on every way out.
#
#   tests/scripts/with_postgres_test.sh path/to/with-postgres
#
# The inner commands are single-quoted on purpose: they expand in the
# environment with-postgres gives them.
# shellcheck disable=SC2016
set -uo pipefail

if [[ $# -ne 1 || ! -x $1 ]]; then
    echo "usage: $0 path/to/with-postgres" >&2
    exit 2
fi
wp=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

work=$(mktemp -d)
bg_pid=
trap '[[ -n $bg_pid ]] && kill -KILL "$bg_pid" 2>/dev/null; rm -rf "$work"' EXIT

# shellcheck source=tests/scripts/cases.sh
source "$(dirname "${BASH_SOURCE[0]}")/cases.sh"

listening() {
    [[ -n $(ss -ltnH "( sport = :$1 )" 2>/dev/null) ]]
}

# Checks the server and its folder are gone after with-postgres returned.
expect_gone() {
    local dir=$1 port=$2
    if [[ -z $dir || -z $port ]]; then
        fail "inner command did not record its temp folder and port"
        return
    fi
    [[ ! -e $dir ]] || fail "temp folder $dir still exists"
    ! listening "$port" || fail "something still listens on port $port"
    # Server processes work inside their data folder; none may outlive it.
    local p left=''
    for p in /proc/[0-9]*; do
        [[ $(readlink "$p/cwd" 2>/dev/null) == "$dir"/* ]] && left+=" ${p#/proc/}"
    done
    [[ -z $left ]] || fail "processes still running in $dir:$left"
}

# (a) connection over TCP with the exported settings
begin "connects over TCP as orvex"
out=$work/a.out
"$wp" bash -c '
    {
        echo "user=$(psql -XtAc "select current_user")"
        echo "db=$(psql -XtAc "select current_database()")"
        echo "tcp=$(psql -XtAc "select inet_server_addr() is not null")"
        echo "admin=$(PGUSER=postgres psql -XtAc "select rolsuper from pg_roles where rolname = current_user")"
        if PGPASSWORD=wrong psql -XtAc "select 1" >/dev/null 2>&1; then echo "wrongpw=accepted"; else echo "wrongpw=refused"; fi
        echo "port=$PGPORT"
        echo "pg=$ORVEX_TEST_PG"
        echo "pgadmin=$ORVEX_TEST_PG_ADMIN"
        echo "pw=$PGPASSWORD"
    } >"$1"' _ "$out" >"$work/a.stdout" 2>"$work/a.stderr"
rc=$?
val() { sed -n "s/^$1=//p" "$out" 2>/dev/null | head -n 1; }
port=$(val port)
pw=$(val pw)
[[ $rc -eq 0 ]] || fail "with-postgres exited $rc: $(tail -n 5 "$work/a.stderr")"
[[ $(val user) == orvex ]] || fail "current_user is '$(val user)', expected orvex"
[[ $(val db) == orvex_test ]] || fail "current_database is '$(val db)', expected orvex_test"
[[ $(val tcp) == t ]] || fail "connection was not over TCP"
[[ $(val admin) == t ]] || fail "postgres with the same password is not a superuser"
[[ $(val wrongpw) == refused ]] || fail "a wrong password was accepted"
if ! [[ $port =~ ^[0-9]+$ ]] || ((port < 20000 || port > 60999)); then
    fail "PGPORT '$port' not in 20000-60999"
fi
[[ ${#pw} -eq 24 ]] || fail "PGPASSWORD is not 24 characters"
[[ $(val pg) == "Provider=PostgreSQL;Data Source=127.0.0.1:$port;Initial Catalog=orvex_test;User ID=orvex;Password=$pw" ]] ||
    fail "ORVEX_TEST_PG is '$(val pg)'"
[[ $(val pgadmin) == "Provider=PostgreSQL;Data Source=127.0.0.1:$port;Initial Catalog=orvex_test;User ID=postgres;Password=$pw" ]] ||
    fail "ORVEX_TEST_PG_ADMIN is '$(val pgadmin)'"
end

# (b) server stopped and folder removed after a normal exit
begin "cleans up after a normal exit"
"$wp" bash -c '
    [[ -d $ORVEX_PG_TMPDIR/data ]] && echo "$ORVEX_PG_TMPDIR $PGPORT" >"$1"' _ "$work/b.out" \
    >/dev/null 2>"$work/b.stderr"
rc=$?
read -r dir port <"$work/b.out" 2>/dev/null || { dir='' port=''; }
[[ $rc -eq 0 ]] || fail "with-postgres exited $rc: $(tail -n 5 "$work/b.stderr")"
expect_gone "$dir" "$port"
end

# (c) the command's failure status comes back, with the server log
begin "passes on a failing status with the server log"
"$wp" bash -c 'echo "$ORVEX_PG_TMPDIR $PGPORT" >"$1"; exit 7' _ "$work/c.out" \
    >/dev/null 2>"$work/c.stderr"
rc=$?
read -r dir port <"$work/c.out" 2>/dev/null || { dir='' port=''; }
[[ $rc -eq 7 ]] || fail "exit status $rc, expected 7"
grep -q 'last 200 lines of the PostgreSQL server log' "$work/c.stderr" ||
    fail "no server-log heading on stderr"
grep -q 'database system is ready to accept connections' "$work/c.stderr" ||
    fail "server log lines missing on stderr"
expect_gone "$dir" "$port"
end

# (d) SIGTERM while the command runs still stops the server and removes the folder
begin "cleans up on SIGTERM"
"$wp" bash -c 'echo "$ORVEX_PG_TMPDIR $PGPORT $$" >"$1.tmp" && mv "$1.tmp" "$1"; exec sleep 600' \
    _ "$work/d.out" >/dev/null 2>"$work/d.stderr" &
bg_pid=$!
# Wait for the command to be running; the bound only guards against a hang.
for ((i = 0; i < 1200; i++)); do
    [[ -s $work/d.out ]] && break
    kill -0 "$bg_pid" 2>/dev/null || break
    sleep 0.1
done
read -r dir port inner <"$work/d.out" 2>/dev/null || { dir='' port='' inner=''; }
if [[ -z $inner ]]; then
    fail "inner command never started: $(tail -n 5 "$work/d.stderr")"
else
    kill -TERM "$bg_pid"
    wait "$bg_pid"
    rc=$?
    bg_pid=
    [[ $rc -eq 143 ]] || fail "exit status $rc after SIGTERM, expected 143"
    if kill -0 "$inner" 2>/dev/null; then
        fail "inner command (pid $inner) still running"
        kill -KILL "$inner" 2>/dev/null
    fi
    expect_gone "$dir" "$port"
fi
end

# (e) ORVEX_PG_RESTART restarts the server in place: same port, a new server process, sessions ended
begin "restarts the server in place"
out=$work/e.out
"$wp" bash -c '
    before=$(head -n 1 "$ORVEX_PG_TMPDIR/data/postmaster.pid")
    "$ORVEX_PG_RESTART" || echo "restart=failed"
    after=$(head -n 1 "$ORVEX_PG_TMPDIR/data/postmaster.pid")
    [[ $before != "$after" ]] && echo "restarted=yes"
    echo "answer=$(psql -XtAc "select 1")"
    echo "port=$PGPORT dir=$ORVEX_PG_TMPDIR"
' >"$out" 2>"$work/e.stderr"
rc=$?
[[ $rc -eq 0 ]] || fail "with-postgres exited $rc: $(tail -n 5 "$work/e.stderr")"
grep -q '^restart=failed' "$out" && fail "the restart command failed: $(tail -n 5 "$work/e.stderr")"
grep -q '^restarted=yes' "$out" || fail "the server process is the same after the restart"
grep -q '^answer=1$' "$out" || fail "the restarted server did not answer on the same port"
read -r port dir < <(sed -n 's/^port=\([0-9]*\) dir=\(.*\)$/\1 \2/p' "$out")
expect_gone "$dir" "$port"
end

finish
