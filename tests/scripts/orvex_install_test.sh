#!/usr/bin/env bash
# Checks the installation tools that scripts/run drives: orvex-initdb with the company name and
# options in any order, and orvex-install: its usage errors, the settings and ini file it writes,
# --check, the refusal to overwrite, and that it never prints a password.
#
#   tests/scripts/orvex_install_test.sh path/to/bin    (the folder of orvex-install and orvex-initdb)
set -uo pipefail

if [[ $# -ne 1 || ! -x $1/orvex-install || ! -x $1/orvex-initdb ]]; then
    echo "usage: $0 path/to/bin" >&2
    exit 2
fi
bin=$(cd "$1" && pwd)
install=$bin/orvex-install
initdb=$bin/orvex-initdb

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVEX_REGISTRY=$work/registry
hive=$ORVEX_REGISTRY/HKEY_CURRENT_USER.reg

# shellcheck source=tests/scripts/cases.sh
source "$(dirname "${BASH_SOURCE[0]}")/cases.sh"

# The value of a text value in the hive's key (the key path after HKEY_CURRENT_USER\), or
# "<absent>". Enough of the .reg format for the plain texts written here.
reg_value() {
    local key="[HKEY_CURRENT_USER\\$1]" name=$2
    awk -v key="$key" -v name="\"$name\"" '
        /^\[/ { inside = ($0 == key); next }
        inside && index($0, name "=") == 1 { v = substr($0, length(name) + 3); sub(/"$/, "", v); print v; found = 1; exit }
        END { if (!found) print "<absent>" }' "$hive" 2>/dev/null
}
has_key() { grep -qxF "[HKEY_CURRENT_USER\\$1]" "$hive" 2>/dev/null; }
product_key() { echo "software\\Orvex Information Technology\\$1"; }

sqlite_cs() { echo "Provider=SQLite;Data Source=$1"; }
pg_cs="Provider=PostgreSQL;Data Source=127.0.0.1:5999;Initial Catalog=orvex;User ID=orvex;Password=Sekr1tPw"

begin "orvex-initdb: company row and super user, options in either order"
"$initdb" --company "澄岳测试公司" "$(sqlite_cs "$work/a.db")" --admin-password "pw-a" >"$work/a.out" 2>&1 ||
    fail "initdb with options around the connection string failed: $(cat "$work/a.out")"
"$initdb" "$(sqlite_cs "$work/b.db")" --admin-password "pw-b" --company "乙" >"$work/b.out" 2>&1 ||
    fail "initdb with options after the connection string failed: $(cat "$work/b.out")"
"$initdb" "$(sqlite_cs "$work/c.db")" >"$work/c.out" 2>&1 || fail "initdb without options failed: $(cat "$work/c.out")"
[[ $(sqlite3 "$work/a.db" "select orderno||'|'||name||'|'||hvalue from sm_parameter") == "1|公司名称|澄岳测试公司" ]] ||
    fail "a.db company row: $(sqlite3 "$work/a.db" "select * from sm_parameter")"
[[ $(sqlite3 "$work/b.db" "select hvalue from sm_parameter where name='公司名称'") == "乙" ]] || fail "b.db company row"
[[ $(sqlite3 "$work/c.db" "select count(*)||'['||hvalue||']' from sm_parameter where name='公司名称'") == "1[]" ]] ||
    fail "c.db has no empty company row"
[[ $(sqlite3 "$work/c.db" "select code||'|'||oprtype from sm_opr") == "admin|超户" ]] || fail "c.db has no super user"
# The numbering rules the servers draw from by name, kept out of the voucher rules' window.
rules=$(sqlite3 "$work/c.db" "select name||'|'||prefixstr||'|'||seqno||'|'||seqtype from sm_seqno order by orderno" | tr '\n' ' ')
[[ $rules == "文档编号|D|0|系统流水号 事件提醒序号|N|0|系统流水号 S|S|0|系统流水号 " ]] || fail "c.db numbering rules: $rules"
grep -q "first password: [A-Za-z0-9]\{12\}$" "$work/c.out" || fail "no generated password printed"
grep -q "first password" "$work/a.out" && fail "a given password was printed"
"$initdb" "$(sqlite_cs "$work/c.db")" >/dev/null 2>&1
[[ $? -eq 1 ]] || fail "a second initdb on the same database did not fail with 1"
end

begin "orvex-initdb: wrong command lines"
for args in "" "--company" "--company x" "$(sqlite_cs "$work/d.db") --bogus" "$(sqlite_cs "$work/d.db") x" \
    "$(sqlite_cs "$work/d.db") --company a --company b"; do
    # shellcheck disable=SC2086  # the cases are word lists on purpose
    "$initdb" $args >/dev/null 2>"$work/err"
    rc=$?
    [[ $rc -eq 2 ]] || fail "'$args' exited $rc, expected 2"
    grep -q "^usage: orvex-initdb" "$work/err" || fail "'$args' printed no usage"
done
[[ ! -e $work/d.db ]] || fail "a wrong command line created a database"
end

begin "orvex-install: usage errors"
s="Provider=SQLite;Data Source=$work/s.db"
unterminated_cs="Provider=PostgreSQL;Data Source='x"
while IFS='|' read -r expected args; do
    [[ -z $args ]] && continue
    # Split at blanks first; the connection strings, which hold blanks, come in afterwards.
    read -r -a argv <<<"$args"
    argv=("${argv[@]//@S@/$s}")
    argv=("${argv[@]//@PG@/$pg_cs}")
    argv=("${argv[@]//@REL@/Provider=SQLite;Data Source=rel.db}")
    argv=("${argv[@]//@PGNODB@/Provider=PostgreSQL;Data Source=x}")
    argv=("${argv[@]//@BAD@/$unterminated_cs}")
    "$install" "${argv[@]}" >"$work/out" 2>"$work/err"
    rc=$?
    [[ $rc -eq 2 ]] || fail "'$args' exited $rc, expected 2"
    grep -qF -- "$expected" "$work/err" || fail "'$args' said: $(head -n 1 "$work/err")"
    [[ -s $work/out ]] && fail "'$args' printed on stdout"
done <<EOF
--edition is required|--server --install-folder h --connection @S@
unknown edition 'multi'|--edition multi --server --install-folder h --connection @S@
--server, --client or both|--edition single --install-folder h
--install-folder is required|--edition single --server --connection @S@
--server needs --connection|--edition single --server --install-folder h
database is Provider=SQLite|--edition single --server --install-folder h --connection @PG@
database is Provider=PostgreSQL|--edition net --server --install-folder h --connection @S@
needs its full path|--edition single --server --install-folder h --connection @REL@
Initial Catalog=<db>|--edition net --server --install-folder h --connection @PGNODB@
not valid|--edition net --server --install-folder h --connection @BAD@
needs --program-folder|--edition single --client --install-folder h
no --remote-host|--edition single --client --install-folder h --program-folder p --remote-host x
needs --remote-host|--edition net --client --install-folder h --program-folder p
belongs to the server installation|--edition net --client --install-folder h --program-folder p --remote-host x --connection @PG@
belong to the client installation|--edition single --server --install-folder h --connection @S@ --program-folder p
--check takes only --product|--check --server
needs a value|--edition single --server --install-folder
unknown argument: --colour|--edition single --server --install-folder h --connection @S@ --colour
product code must be|--product a\b --check
EOF
[[ ! -e $hive ]] || fail "a wrong command line wrote settings"
end

begin "orvex-install: single-user installation, --check, no overwrite without --force"
"$install" --check >/dev/null 2>&1
[[ $? -eq 1 ]] || fail "--check before the installation did not answer 1"
home="$work/home dir"
"$install" --edition single --server --client --install-folder "$home" --program-folder "$work/bin" \
    --connection "Provider=SQLite;Data Source=$home/orvex.db" >"$work/out" 2>&1 || fail "install failed: $(cat "$work/out")"
"$install" --check || fail "--check after the installation did not answer 0"
"$install" --check --product OrvexNet && fail "--check found another product"
p=$(product_key Orvex)
[[ $(reg_value "$p" VersionType) == single ]] || fail "VersionType is $(reg_value "$p" VersionType)"
[[ $(reg_value "$p" ProductName) == 澄岳ERP ]] || fail "ProductName is $(reg_value "$p" ProductName)"
[[ $(reg_value "$p\\Console" DBType) == Access ]] || fail "DBType is $(reg_value "$p\\Console" DBType)"
[[ $(reg_value "$p\\Console" DBconnStr) == "Provider=SQLite;Data Source=$home/orvex.db" ]] ||
    fail "DBconnStr is $(reg_value "$p\\Console" DBconnStr)"
[[ $(reg_value "$p\\Console" InstallPath) == "$home\\\\" ]] || fail "InstallPath is $(reg_value "$p\\Console" InstallPath)"
[[ $(reg_value "$p\\Desktop" RemoteHost) == "" ]] || fail "RemoteHost is $(reg_value "$p\\Desktop" RemoteHost)"
[[ $(reg_value "$p\\Desktop" LoginName) == admin ]] || fail "LoginName is $(reg_value "$p\\Desktop" LoginName)"
[[ $(cat "$work/bin/Orvex_desktop.ini") == $'[SYS]\r\nProduct=Orvex\r' ]] || fail "ini file: $(cat -A "$work/bin/Orvex_desktop.ini")"
[[ -d $home ]] || fail "install folder not created"
[[ -d $home/Console/RunTimeData/grid && -d $home/Console/RunTimeData/Report ]] || fail "the server files' folders were not created"
[[ $(stat -c %a "$hive") == 600 ]] || fail "hive mode is $(stat -c %a "$hive")"
grep -q "installed Orvex, single-user edition" "$work/out" || fail "no summary printed: $(cat "$work/out")"
"$install" --edition single --server --client --install-folder "$work/other" --program-folder "$work/bin" \
    --connection "Provider=SQLite;Data Source=$work/other.db" >/dev/null 2>"$work/err"
[[ $? -eq 1 ]] || fail "a second installation was not refused with 1"
grep -q -- "already installed.*--force" "$work/err" || fail "refusal said: $(cat "$work/err")"
[[ $(reg_value "$p\\Console" DBconnStr) == "Provider=SQLite;Data Source=$home/orvex.db" ]] || fail "refused run changed the settings"
"$install" --force --edition single --server --client --install-folder "$work/other" --program-folder "$work/bin" \
    --connection "Provider=SQLite;Data Source=$work/other.db" --login-name 张三 >/dev/null 2>&1 || fail "--force failed"
[[ $(reg_value "$p\\Console" DBconnStr) == "Provider=SQLite;Data Source=$work/other.db" ]] || fail "--force did not write over"
[[ $(reg_value "$p\\Desktop" LoginName) == 张三 ]] || fail "--login-name not written"
end

begin "orvex-install: network edition beside the single-user one, password never shown"
"$install" --edition net --server --client --product OrvexNet --install-folder "$work/net" --program-folder "$work/bin" \
    --remote-host 127.0.0.1:5135 --connection "$pg_cs" >"$work/out" 2>"$work/err"
[[ $? -eq 1 ]] || fail "the ini file of another product was taken over without --force"
grep -q "names the product Orvex" "$work/err" || fail "refusal said: $(cat "$work/err")"
"$install" --edition net --server --client --product OrvexNet --install-folder "$work/net" --program-folder "$work/net-bin" \
    --remote-host 127.0.0.1:5135 --connection "$pg_cs" >"$work/out" 2>&1 || fail "net install failed: $(cat "$work/out")"
p=$(product_key OrvexNet)
[[ $(reg_value "$p" VersionType) == net ]] || fail "VersionType is $(reg_value "$p" VersionType)"
[[ $(reg_value "$p\\Console" DBType) == SQL ]] || fail "DBType is $(reg_value "$p\\Console" DBType)"
[[ $(reg_value "$p\\Console" DBconnStr) == "Provider=PostgreSQL;Data Source=127.0.0.1:5999;Initial Catalog=orvex;User ID=orvex" ]] ||
    fail "DBconnStr is $(reg_value "$p\\Console" DBconnStr)"
[[ $(reg_value "$p\\Desktop" RemoteHost) == 127.0.0.1:5135 ]] || fail "RemoteHost is $(reg_value "$p\\Desktop" RemoteHost)"
grep -q "Sekr1tPw" "$work/out" "$hive" && fail "the database password shows in the output or the settings"
grep -q "Password=\*\*\*" "$work/out" || fail "the summary does not show the masked connection string"
[[ $(cat "$work/net-bin/Orvex_desktop.ini") == $'[SYS]\r\nProduct=OrvexNet\r' ]] || fail "net ini file wrong"
[[ $(cat "$work/bin/Orvex_desktop.ini") == $'[SYS]\r\nProduct=Orvex\r' ]] || fail "the single-user ini file changed"
"$install" --check || fail "--check does not find Orvex beside OrvexNet"
"$install" --check --product OrvexNet || fail "--check does not find OrvexNet"
# A client machine of the network edition has no Console key.
"$install" --edition net --client --product OrvexClient --install-folder "$work/cli" --program-folder "$work/cli-bin" \
    --remote-host server.example:5135 >/dev/null 2>&1 || fail "client-only install failed"
has_key "$(product_key OrvexClient)\\Desktop" || fail "client-only install has no Desktop key"
has_key "$(product_key OrvexClient)\\Console" && fail "client-only install wrote a Console key"
end

begin "orvex-install: the package script's steps --database and --remote-host, --check --edition"
export ORVEX_REGISTRY=$work/registry-steps
hive=$ORVEX_REGISTRY/HKEY_CURRENT_USER.reg
db="$work/steps dir/orvex.db"
mkdir -p "$work/steps dir"
p=$(product_key Orvex)
"$install" --database "Provider=SQLite;Data Source=$db" >"$work/out" 2>&1 || fail "--database failed: $(cat "$work/out")"
grep -q "first password: [A-Za-z0-9]\{12\}$" "$work/out" || fail "a new database printed no first password: $(cat "$work/out")"
[[ $(sqlite3 "$db" "select code from sm_opr") == admin ]] || fail "no super user in the new database"
[[ $(reg_value "$p\\Console" DBType) == Access ]] || fail "DBType is $(reg_value "$p\\Console" DBType)"
[[ $(reg_value "$p\\Console" DBconnStr) == "Provider=SQLite;Data Source=$db" ]] || fail "DBconnStr is $(reg_value "$p\\Console" DBconnStr)"
hash=$(sqlite3 "$db" "select passwd from sm_opr")
"$install" --database "Provider=SQLite;Data Source=$db" >"$work/out" 2>&1 || fail "a second --database failed: $(cat "$work/out")"
grep -q "keeping the database" "$work/out" || fail "a second --database said: $(cat "$work/out")"
grep -q "first password" "$work/out" && fail "a second --database made a new password"
[[ $(sqlite3 "$db" "select passwd from sm_opr") == "$hash" ]] || fail "the kept database's super user changed"
# A database that cannot be reached fails the step, and its password never shows.
"$install" --database "$pg_cs" >"$work/out" 2>&1
[[ $? -eq 1 ]] || fail "an unreachable database did not fail with 1"
grep -q "Sekr1tPw" "$work/out" "$hive" && fail "the database password shows in the output or the settings"
[[ $(reg_value "$p\\Console" DBType) == SQL ]] || fail "DBType after the PostgreSQL step is $(reg_value "$p\\Console" DBType)"
"$install" --remote-host server.example:5135 || fail "--remote-host failed"
[[ $(reg_value "$p\\Desktop" RemoteHost) == server.example:5135 ]] || fail "RemoteHost is $(reg_value "$p\\Desktop" RemoteHost)"
# No VersionType yet: neither edition counts as installed.
for edition in single net; do
    "$install" --check --edition $edition && fail "--check --edition $edition answered 0 without a VersionType"
done
"$install" --check --edition multi >/dev/null 2>&1
[[ $? -eq 2 ]] || fail "--check with an unknown edition did not exit 2"
for args in "--database" "--database x --bogus y" "--remote-host"; do
    # shellcheck disable=SC2086  # the cases are word lists on purpose
    "$install" $args >/dev/null 2>&1
    [[ $? -eq 2 ]] || fail "'$args' did not exit 2"
done
end

finish
