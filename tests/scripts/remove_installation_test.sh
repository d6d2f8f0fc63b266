#!/usr/bin/env bash
# Runs the README's statements that remove a network installation's database and roles (the block
# after "<!-- remove-installation -->") on an installation orvex-initdb made, and checks that no
# role and no database of it is left, while another installation's stay.
#
#   tests/scripts/remove_installation_test.sh README.md path/to/orvex-initdb
#
# Needs the server scripts/with-postgres starts (PGHOST, PGPORT, PGPASSWORD: its superuser
# postgres has the same password as orvex). Skipped (exit 77) without it.
set -uo pipefail

if [[ $# -ne 2 || ! -f $1 || ! -x $2 ]]; then
    echo "usage: $0 README.md path/to/orvex-initdb" >&2
    exit 2
fi
readme=$1
initdb=$2
[[ -n ${PGPORT:-} && -n ${PGPASSWORD:-} ]] || { echo "no test server (run under scripts/with-postgres)"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
admin() { psql -X -q -At -h "$PGHOST" -p "$PGPORT" -U postgres -d postgres -v ON_ERROR_STOP=1 "$@"; }

# The README's block, as it stands.
awk '/<!-- remove-installation -->/ { found = 1; next }
     found && /^```sql/ { inside = 1; next }
     inside && /^```/ { exit }
     inside { print }' "$readme" >"$work/remove.sql"
[[ -s $work/remove.sql ]] || { echo "FAIL: the README has no remove-installation block"; exit 1; }

# Two installations, each with its own user and database as scripts/run makes them.
for name in orvex_gone$$ orvex_kept$$; do
    admin -c "create role $name login createrole password 'Pw$$'" -c "create database $name owner $name" || exit 1
    "$initdb" "Provider=PostgreSQL;Data Source=$PGHOST:$PGPORT;Initial Catalog=$name;User ID=$name;Password=Pw$$" \
        --admin-password "Adm1n-$$" >/dev/null || { echo "FAIL: orvex-initdb for $name"; exit 1; }
done
roles() { admin -c "select count(*) from pg_roles where starts_with(rolname, '$1')"; }
[[ $(roles orvex_gone$$) -eq 259 ]] || { echo "FAIL: orvex-initdb made $(roles orvex_gone$$) roles, not 259"; exit 1; }

admin -v database=orvex_gone$$ -v user=orvex_gone$$ -f "$work/remove.sql" >/dev/null || { echo "FAIL: the README's statements failed"; exit 1; }

status=0
[[ $(roles orvex_gone$$) -eq 0 ]] || { echo "FAIL: $(roles orvex_gone$$) roles of the removed installation are left"; status=1; }
[[ $(admin -c "select count(*) from pg_database where datname = 'orvex_gone$$'") -eq 0 ]] || { echo "FAIL: its database is left"; status=1; }
[[ $(roles orvex_kept$$) -eq 259 ]] || { echo "FAIL: the other installation has $(roles orvex_kept$$) roles, not 259"; status=1; }
admin -v database=orvex_kept$$ -v user=orvex_kept$$ -f "$work/remove.sql" >/dev/null

# Two databases of one user, which orvex-initdb accepts: removing the first keeps the roles the
# second's clients log in with, and removing the second then takes them all.
shared=orvex_shared$$
admin -c "create role $shared login createrole password 'Pw$$'" || exit 1
for name in ${shared} ${shared}_b; do
    admin -c "create database $name owner $shared" || exit 1
    "$initdb" "Provider=PostgreSQL;Data Source=$PGHOST:$PGPORT;Initial Catalog=$name;User ID=$shared;Password=Pw$$" \
        --admin-password "Adm1n-$$" >/dev/null || { echo "FAIL: orvex-initdb for $name"; exit 1; }
done
admin -v database=$shared -v user=$shared -f "$work/remove.sql" >/dev/null || { echo "FAIL: the README's statements failed on a shared user"; status=1; }
[[ $(admin -c "select count(*) from pg_database where datname = '$shared'") -eq 0 ]] || { echo "FAIL: the shared user's first database is left"; status=1; }
[[ $(roles $shared) -eq 259 ]] || { echo "FAIL: the second database of the shared user has $(roles $shared) roles, not 259"; status=1; }
read=$(PGPASSWORD="Pw$$" psql -X -q -At -h "$PGHOST" -p "$PGPORT" -U ${shared}_reader_1 -d ${shared}_b -c "select count(*) from sm_datadic" 2>&1)
[[ $read =~ ^[0-9]+$ ]] || { echo "FAIL: the second database's reader cannot log in and read: $read"; status=1; }
admin -v database=${shared}_b -v user=$shared -f "$work/remove.sql" >/dev/null || { echo "FAIL: removing the last database of the shared user failed"; status=1; }
[[ $(roles $shared) -eq 0 ]] || { echo "FAIL: $(roles $shared) roles of the shared user are left after its last database"; status=1; }
[[ $status -eq 0 ]] && echo "ok: the README's statements remove an installation's database and its 259 roles, and only those; a user's roles stay while another of its databases does"
exit $status
