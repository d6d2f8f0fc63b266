#!/usr/bin/env bash
# Checks the installation tools that the package's script and scripts/run call: orvex-initdb with
# the company name and options in any order, and orvex-install: its usage errors, the database step
# (settings, tables created once, an existing database kept), the server host, --check, and that it
# never prints a password.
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
grep -q "初始密码: [A-Za-z0-9]\{12\}$" "$work/c.out" || fail "no generated password printed"
grep -q "初始密码" "$work/a.out" && fail "a given password was printed"
"$initdb" "$(sqlite_cs "$work/c.db")" >/dev/null 2>&1
[[ $? -eq 1 ]] || fail "a second initdb on the same database did not fail with 1"
end

begin "orvex-initdb and orvex-install: a single-user file that is no database is said to be one, with what to do"
export ORVEX_REGISTRY=$work/registry-notadb
printf 'a letter, not a database\n%.0s' {1..40} >"$work/letter.db"
head -c 2048 "$work/c.db" >"$work/cut.db"
for file in letter.db cut.db; do
    cp "$work/$file" "$work/$file.before"
    for tool in initdb install; do
        if [[ $tool == initdb ]]; then
            "$initdb" "$(sqlite_cs "$work/$file")" >"$work/out" 2>&1
        else
            "$install" --database "$(sqlite_cs "$work/$file")" >"$work/out" 2>&1
        fi
        rc=$?
        [[ $rc -eq 1 ]] || fail "$tool on $file exited $rc"
        [[ $(grep -cF "文件$work/$file不是本系统的数据库, 或者已经损坏" "$work/out") -eq 1 ]] ||
            fail "$tool on $file did not say it once: $(cat "$work/out")"
        grep -q "请把它移开或改名, 再重新运行安装程序" "$work/out" ||
            fail "$tool on $file said not what to do: $(cat "$work/out")"
        grep -q "数据库服务" "$work/out" && fail "$tool on $file spoke of a database service: $(cat "$work/out")"
        cmp -s "$work/$file" "$work/$file.before" || fail "$tool changed $file"
    done
done
end

begin "orvex-initdb and orvex-install: a file with tables, none of them the system's, is refused alike and left byte for byte"
export ORVEX_REGISTRY=$work/registry-foreign
sqlite3 "$work/foreign.db" "create table letters(line text); insert into letters values('dear sir')"
cp "$work/foreign.db" "$work/foreign.db.before"
for tool in initdb install; do
    if [[ $tool == initdb ]]; then
        "$initdb" "$(sqlite_cs "$work/foreign.db")" >"$work/out" 2>&1
    else
        "$install" --database "$(sqlite_cs "$work/foreign.db")" >"$work/out" 2>&1
    fi
    rc=$?
    [[ $rc -eq 1 ]] || fail "$tool on foreign.db exited $rc"
    [[ $(grep -cF "数据库文件$work/foreign.db中有别的数据表, 却没有本系统的数据表: 它不是本系统的数据库" "$work/out") -eq 1 ]] ||
        fail "$tool on foreign.db did not say it once: $(cat "$work/out")"
    grep -qi "already holds\|tables;" "$work/out" && fail "$tool on foreign.db answered in English: $(cat "$work/out")"
    cmp -s "$work/foreign.db" "$work/foreign.db.before" || fail "$tool changed foreign.db"
done
[[ ! -e $ORVEX_REGISTRY/HKEY_CURRENT_USER.reg ]] || ! grep -q DBconnStr "$ORVEX_REGISTRY/HKEY_CURRENT_USER.reg" ||
    fail "a refused file was written into the settings"
# A link to a file that is not there, and a folder in the file's place: each named for what it is.
ln -s "$work/gone/orvex.db" "$work/dangling.db"
mkdir -p "$work/folder.db/keep"
for case in "dangling.db|是一个链接, 它指向的$work/gone/orvex.db不存在" "folder.db|上是一个文件夹, 不是数据库文件"; do
    file=${case%%|*} said=${case#*|}
    for tool in initdb install; do
        if [[ $tool == initdb ]]; then
            "$initdb" "$(sqlite_cs "$work/$file")" >"$work/out" 2>&1
        else
            "$install" --database "$(sqlite_cs "$work/$file")" >"$work/out" 2>&1
        fi
        rc=$?
        [[ $rc -eq 1 ]] || fail "$tool on $file exited $rc"
        grep -qF "$said" "$work/out" || fail "$tool on $file said: $(cat "$work/out")"
        grep -q "[A-Za-z]\{5,\} [a-z]\{3,\} [a-z]\{3,\}" "$work/out" && fail "$tool on $file answered in English: $(cat "$work/out")"
    done
done
[[ ! -e $work/gone ]] || fail "a database was made through the link"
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
    argv=("${argv[@]//@REL@/Provider=SQLite;Data Source=rel.db}")
    argv=("${argv[@]//@PGNODB@/Provider=PostgreSQL;Data Source=x}")
    argv=("${argv[@]//@BAD@/$unterminated_cs}")
    argv=("${argv[@]//@ODBC@/Provider=MSDASQL;Data Source=x}")
    argv=("${argv[@]//@EMPTY@/}")
    "$install" "${argv[@]}" >"$work/out" 2>"$work/err"
    rc=$?
    [[ $rc -eq 2 ]] || fail "'$args' exited $rc, expected 2"
    grep -qF -- "$expected" "$work/err" || fail "'$args' said: $(head -n 1 "$work/err")"
    [[ -s $work/out ]] && fail "'$args' printed on stdout"
done <<EOF
请说明要设置什么|--product Orvex
数据库须是 Provider=SQLite 或 Provider=PostgreSQL|--database @ODBC@
须给出完整路径|--database @REL@
Initial Catalog=<db>|--database @PGNODB@
not valid|--database @BAD@
--admin-password 只属于 --database|--remote-host h --admin-password x
--edition 只属于 --check|--database @S@ --edition single
--check 只能和 --product、--edition 一起使用|--check --database @S@
不认识的版本 'multi'|--check --edition multi
须给出一个值|--database
不认识的参数: --colour|--database @S@ --colour
不认识的参数: --server|--edition single --server --install-folder h --connection @S@
产品代码须是|--product a\b --check
不认识的版本 'multi'|--edition-settings multi
单机版没有服务器主机|--edition-settings single --remote-host h
--check 只能和 --product、--edition 一起使用|--check --smtp-server h
须给出一行之内的值|--smtp-user @EMPTY@
须是 http:// 或 https:// 地址|--support-website ftp://files.example/
--part 只属于 --edition-settings|--part client --remote-host h
--part 只属于 --edition-settings|--edition-settings net --part desk
--upgrade-database 只能和 --product 一起使用|--upgrade-database --database @S@
EOF
[[ ! -e $hive ]] || fail "a wrong command line wrote settings"
[[ ! -e $work/s.db ]] || fail "a wrong command line created a database"
end

begin "orvex-install: the package script's steps --database and --remote-host, --check --edition"
export ORVEX_REGISTRY=$work/registry-steps
hive=$ORVEX_REGISTRY/HKEY_CURRENT_USER.reg
db="$work/steps dir/orvex.db"
mkdir -p "$work/steps dir"
p=$(product_key Orvex)
"$install" --database "Provider=SQLite;Data Source=$db" >"$work/out" 2>&1 || fail "--database failed: $(cat "$work/out")"
grep -q "初始密码: [A-Za-z0-9]\{12\}$" "$work/out" || fail "a new database printed no first password: $(cat "$work/out")"
[[ $(sqlite3 "$db" "select code from sm_opr") == admin ]] || fail "no super user in the new database"
[[ $(reg_value "$p\\Console" DBType) == Access ]] || fail "DBType is $(reg_value "$p\\Console" DBType)"
[[ $(reg_value "$p\\Console" DBconnStr) == "Provider=SQLite;Data Source=$db" ]] || fail "DBconnStr is $(reg_value "$p\\Console" DBconnStr)"
hash=$(sqlite3 "$db" "select passwd from sm_opr")
"$install" --database "Provider=SQLite;Data Source=$db" >"$work/out" 2>&1 || fail "a second --database failed: $(cat "$work/out")"
grep -q "保留数据库" "$work/out" || fail "a second --database said: $(cat "$work/out")"
grep -q "初始密码" "$work/out" && fail "a second --database made a new password"
[[ $(sqlite3 "$db" "select passwd from sm_opr") == "$hash" ]] || fail "the kept database's super user changed"
# A database made before a table and a column were added gets both over again, its rows kept.
sqlite3 "$db" "insert into sm_partaker(name, creator) values('甲', 1); alter table sm_partaker drop column kidney; drop table sm_datadic; drop table sm_schema_version"
"$install" --database "Provider=SQLite;Data Source=$db" >"$work/out" 2>&1 || fail "an upgrading --database failed: $(cat "$work/out")"
grep -q "新增数据表 sm_datadic" "$work/out" && grep -q "新增字段 sm_partaker.kidney" "$work/out" ||
    fail "the upgrade said: $(cat "$work/out")"
[[ $(sqlite3 "$db" "select name || count(*) from sm_partaker; select count(*) from pragma_table_info('sm_datadic'); select count(*) from sm_schema_version") == $'甲1\n5\n1' ]] ||
    fail "after the upgrade: $(sqlite3 "$db" "select name from sm_partaker; select count(*) from pragma_table_info('sm_datadic')")"
"$install" --database "Provider=SQLite;Data Source=$db" >"$work/out" 2>&1 || fail "a third --database failed"
grep -q "(没有需要补上的)" "$work/out" || fail "a current database was changed: $(cat "$work/out")"
# An installation found set up (scripts/run --network's second run) brings the database its
# settings name up to this version too.
sqlite3 "$db" "drop table sm_datadic"
"$install" --upgrade-database >"$work/out" 2>&1 || fail "--upgrade-database failed: $(cat "$work/out")"
grep -q "新增数据表 sm_datadic" "$work/out" || fail "--upgrade-database said: $(cat "$work/out")"
[[ $(sqlite3 "$db" "select count(*) from sqlite_master where name = 'sm_datadic'") == 1 ]] || fail "--upgrade-database added nothing"
# A closed list the product declares reaches a database where a window had made it open and a value
# is missing: the list is closed again and the value back, the values in use keep their counts.
sqlite3 "$db" "update sm_datadic set canNew = '是' where name = '选中标志'; delete from sm_datadic_desc where name = '未选中'; update sm_datadic_desc set orderno = 7 where name = '选中'"
"$install" --database "Provider=SQLite;Data Source=$db" >"$work/out" 2>&1 || fail "a --database over an opened list failed: $(cat "$work/out")"
grep -q "列表 选中标志 改为封闭列表" "$work/out" && grep -q "列表 选中标志 新增值 未选中" "$work/out" && ! grep -q "added" "$work/out" ||
    fail "the declared list was not installed: $(cat "$work/out")"
[[ $(sqlite3 "$db" "select '[' || canNew || ']' from sm_datadic where name = '选中标志'; select name || orderno from sm_datadic_desc where datadictype = '选中标志' order by rid") == $'[]\n选中7\n未选中0' ]] ||
    fail "the declared list after the upgrade: $(sqlite3 "$db" "select canNew from sm_datadic where name = '选中标志'; select name, orderno from sm_datadic_desc where datadictype = '选中标志'")"
# A database that cannot be reached fails the step, says why, changes no setting, and its password
# never shows.
before=$(cat "$hive")
"$install" --database "$pg_cs" >"$work/out" 2>&1
[[ $? -eq 1 ]] || fail "an unreachable database did not fail with 1"
grep -q "无法读出数据库.*数据库和设置都没有改变: 连接数据库失败" "$work/out" || fail "the failure was not told: $(cat "$work/out")"
grep -q "Sekr1tPw" "$work/out" "$hive" && fail "the database password shows in the output or the settings"
[[ $(cat "$hive") == "$before" ]] || fail "the settings changed: DBType $(reg_value "$p\\Console" DBType)"
"$install" --remote-host server.example:5135 || fail "--remote-host failed"
[[ $(reg_value "$p\\Desktop" RemoteHost) == server.example:5135 ]] || fail "RemoteHost is $(reg_value "$p\\Desktop" RemoteHost)"
# No VersionType yet: neither edition counts as installed.
for edition in single net; do
    "$install" --check --edition $edition && fail "--check --edition $edition answered 0 without a VersionType"
done
"$install" --check --edition multi >/dev/null 2>&1
[[ $? -eq 2 ]] || fail "--check with an unknown edition did not exit 2"
"$install" --check || fail "--check does not find the product once its settings exist"
"$install" --check --product Other && fail "--check found another product"
end

begin "orvex-install: an older database holding a dossier type in two letter cases is told which key waits and why"
export ORVEX_REGISTRY=$work/registry-twins
db="$work/twins.db"
"$initdb" "$(sqlite_cs "$db")" >/dev/null 2>&1 || fail "initdb of the twins' database failed"
sqlite3 "$db" "drop index sm_datadic_desc_type_ak; insert into sm_datadic_desc(orderno, datadictype, name) values(0, '案卷分类', 'E'), (0, '案卷分类', 'e'); update sm_schema_version set version = 'older'"
"$install" --database "$(sqlite_cs "$db")" >"$work/out" 2>"$work/err" || fail "--database over the twins failed: $(cat "$work/out" "$work/err")"
grep -qF "没有加上数据表sm_datadic_desc的键sm_datadic_desc_type_ak: 数据表sm_datadic_desc(数据字典说明)的\"案卷分类\"中有只是字母大小写不同的名字: [E]和[e]。" "$work/err" ||
    fail "the key left out was not told: $(cat "$work/err")"
grep -qF "请打开\"档案\", 在左边的案卷分类中右击这个分类, 选\"删除分类\"" "$work/err" || fail "no word of what to do: $(cat "$work/err")"
! grep -qF "数据字典说明维护" "$work/err" || fail "a window the desktop does not offer was named: $(cat "$work/err")"
grep -q "数据库的结构还不是" "$work/out" && ! grep -q "没有需要补上的" "$work/out" || fail "the run said: $(cat "$work/out")"
[[ $(sqlite3 "$db" "select group_concat(name, '|') from (select name from sm_datadic_desc where datadictype = '案卷分类' order by name); select count(*) from sqlite_master where name = 'sm_datadic_desc_type_ak'; select version from sm_schema_version") == $'E|e\n0\nolder' ]] ||
    fail "after the run: $(sqlite3 "$db" "select name from sm_datadic_desc where datadictype = '案卷分类'; select version from sm_schema_version")"
# Once one spelling is gone, the next run adds the key and records the version.
sqlite3 "$db" "delete from sm_datadic_desc where name = 'e'"
"$install" --database "$(sqlite_cs "$db")" >"$work/out" 2>"$work/err" || fail "the second run failed: $(cat "$work/out" "$work/err")"
grep -q "新增索引 sm_datadic_desc_type_ak" "$work/out" && [[ ! -s $work/err ]] || fail "the second run said: $(cat "$work/out" "$work/err")"
[[ $(sqlite3 "$db" "select count(*) from sqlite_master where name = 'sm_datadic_desc_type_ak'; select count(*) from sm_schema_version where version <> 'older'") == $'1\n1' ]] ||
    fail "the key or the version is missing after the second run"
end

begin "orvex-install: --edition-settings removes what only the other edition uses"
export ORVEX_REGISTRY=$work/registry-editions
hive=$ORVEX_REGISTRY/HKEY_CURRENT_USER.reg
p=$(product_key Orvex)
"$install" --edition-settings net >"$work/out" 2>&1 || fail "--edition-settings without settings failed: $(cat "$work/out")"
[[ ! -e $hive ]] || fail "--edition-settings created settings where there were none"
"$install" --database "Provider=SQLite;Data Source=$work/e.db" --remote-host 127.0.0.1:5135 >"$work/out" 2>&1 ||
    fail "--database with --remote-host failed: $(cat "$work/out")"
# The network edition: the single-user file is no longer the server's database; the host stays.
"$install" --edition-settings net >"$work/out" 2>&1 || fail "--edition-settings net failed: $(cat "$work/out")"
for name in DBType DBconnStr; do
    [[ $(reg_value "$p\\Console" $name) == "<absent>" ]] || fail "$name kept by the network edition: $(reg_value "$p\\Console" $name)"
done
[[ $(reg_value "$p\\Desktop" RemoteHost) == 127.0.0.1:5135 ]] || fail "the network edition lost its host"
# A network edition's PostgreSQL database is its own: kept.
printf '\n[HKEY_CURRENT_USER\\%s\\Console]\n"DBType"="SQL"\n"DBconnStr"="%s"\n' "$p" "${pg_cs%;Password=*}" >>"$hive"
[[ $(reg_value "$p\\Console" DBType) == SQL ]] || fail "the test could not name a PostgreSQL database"
"$install" --edition-settings net || fail "--edition-settings net over PostgreSQL failed"
[[ $(reg_value "$p\\Console" DBType) == SQL ]] || fail "the network edition's database was removed"
# The single-user edition: the servers in the desktop's process, its database set in the same call.
"$install" --edition-settings single --database "Provider=SQLite;Data Source=$work/e.db" >"$work/out" 2>&1 ||
    fail "--edition-settings single with --database failed: $(cat "$work/out")"
[[ $(reg_value "$p\\Desktop" RemoteHost) == "<absent>" ]] || fail "the single-user edition kept the host $(reg_value "$p\\Desktop" RemoteHost)"
[[ $(reg_value "$p\\Console" DBType) == Access ]] || fail "DBType after the single-user edition: $(reg_value "$p\\Console" DBType)"
# Nothing is said of what was not there: a host the desktop left empty, then none at all.
printf '\n[HKEY_CURRENT_USER\\%s\\Desktop]\n"RemoteHost"=""\n' "$p" >>"$hive"
[[ $(reg_value "$p\\Desktop" RemoteHost) == "" ]] || fail "the test could not leave an empty host"
for run in "an empty host" "no host"; do
    "$install" --edition-settings single >"$work/out" 2>&1 || fail "--edition-settings single ($run) failed: $(cat "$work/out")"
    [[ ! -s $work/out ]] || fail "--edition-settings single with $run said: $(cat "$work/out")"
done
[[ $(reg_value "$p\\Desktop" RemoteHost) == "<absent>" ]] || fail "the empty host was kept"
# The client part over the single-user edition removes its database and says nothing of the
# server's, which is another machine's; the server part says where its database comes from.
"$install" --edition-settings net --part client >"$work/out" 2>&1 || fail "--part client failed: $(cat "$work/out")"
[[ ! -s $work/out ]] || fail "the client part spoke of the server's database: $(cat "$work/out")"
[[ $(reg_value "$p\\Console" DBType) == "<absent>" ]] || fail "the client part kept the single-user database"
"$install" --database "Provider=SQLite;Data Source=$work/e.db" >/dev/null 2>&1
"$install" --edition-settings net --part server >"$work/out" 2>&1 || fail "--part server failed: $(cat "$work/out")"
grep -q "请用 --database 设置网络版的数据库" "$work/out" || fail "the server part did not say how to set its database"
end

begin "orvex-install: the support mail's account and address"
export ORVEX_REGISTRY=$work/registry-mail
hive=$ORVEX_REGISTRY/HKEY_CURRENT_USER.reg
p=$(product_key Orvex)
"$install" --smtp-server mail.example --smtp-user 支持 --smtp-password 'Mail Pw 9' --support-email help@orvex.example \
    >"$work/out" 2>&1 || fail "the mail options failed: $(cat "$work/out")"
[[ $(reg_value "$p" SmtpServer) == mail.example ]] || fail "SmtpServer is $(reg_value "$p" SmtpServer)"
[[ $(reg_value "$p" UserID) == 支持 ]] || fail "UserID is $(reg_value "$p" UserID)"
[[ $(reg_value "$p\\Console" Email) == help@orvex.example ]] || fail "Email is $(reg_value "$p\\Console" Email)"
key=$(reg_value "$p" LoginKey)
[[ $key != "<absent>" && -n $key && $key != "Mail Pw 9" ]] || fail "LoginKey is '$key'"
grep -q "Mail Pw 9" "$work/out" "$hive" && fail "the mail password shows in the output or the settings"
# One option alone changes only its value.
"$install" --smtp-user other || fail "--smtp-user alone failed"
[[ $(reg_value "$p" UserID) == other && $(reg_value "$p" LoginKey) == "$key" ]] || fail "--smtp-user alone changed more"
# The support web site, where the server's system information reads it.
"$install" --support-website https://www.orvex.example/help || fail "--support-website failed"
[[ $(reg_value "$p\\Console" Http) == https://www.orvex.example/help ]] || fail "Http is $(reg_value "$p\\Console" Http)"
[[ $(reg_value "$p\\Console" Email) == help@orvex.example ]] || fail "--support-website changed the support address"
end

# What a run finds in a database decides, never a marker beside it: a database that holds rows is
# kept whatever marker stands (its super user renamed, or deleted after the user made his own);
# one that holds tables but no row is made anew; one that cannot be read stops the run; an
# orvex-initdb that dies is told and changes no setting.
begin "orvex-install: a marker never removes a database that holds rows, and a failed step changes no setting"
export ORVEX_REGISTRY=$work/registry-marker
hive=$ORVEX_REGISTRY/HKEY_CURRENT_USER.reg
p=$(product_key Orvex)
for variant in renamed deleted; do
    db=$work/kept-$variant.db
    "$initdb" "$(sqlite_cs "$db")" --admin-password first >/dev/null 2>&1 || fail "initdb of $variant failed"
    if [[ $variant == renamed ]]; then
        sqlite3 "$db" "update sm_opr set code='boss' where code='admin'"
    else
        sqlite3 "$db" "insert into sm_opr(orderno,code,name,passwd,oprtype) values(2,'boss','老板','','超户'); delete from sm_opr where code='admin'"
    fi
    sqlite3 "$db" "insert into sm_partaker(name, creator) values('乙', 1)"
    : >"$db.password-not-shown"
    ORVEX_SETUP_HOLDS_PASSWORD=1 "$install" --database "$(sqlite_cs "$db")" >"$work/out" 2>&1 ||
        fail "$variant: the run failed: $(cat "$work/out")"
    grep -q "没有超级用户 admin: 它已在使用中, 保留数据库和其中的数据表与用户" "$work/out" || fail "$variant: the run said: $(cat "$work/out")"
    grep -q "重新建立\\|初始密码" "$work/out" && fail "$variant: the database was made anew: $(cat "$work/out")"
    [[ $(sqlite3 "$db" "select group_concat(code) from sm_opr; select name from sm_partaker") == $'boss\n乙' ]] ||
        fail "$variant: the rows are gone: $(sqlite3 "$db" "select code from sm_opr; select name from sm_partaker")"
    [[ ! -e $db.password-not-shown ]] || fail "$variant: the marker of a database in use stays"
    [[ $(reg_value "$p\\Console" DBconnStr) == "$(sqlite_cs "$db")" ]] || fail "$variant: the settings do not name the kept database"
done
# A database whose tables hold no row (its orvex-initdb died between the tables and the rows) is
# made anew, with or without a marker; a row written before the run keeps it.
db=$work/unfinished.db
"$initdb" "$(sqlite_cs "$db")" >/dev/null 2>&1 || fail "initdb of the unfinished database failed"
for table in $(sqlite3 "$db" "select name from sqlite_master where type='table' and name not like 'sqlite_%'"); do
    [[ $table == sm_schema_version ]] || sqlite3 "$db" "delete from $table"
done
"$install" --database "$(sqlite_cs "$db")" >"$work/out" 2>&1 || fail "the unfinished database was not made again: $(cat "$work/out")"
grep -q "上次没有建成(其中没有任何数据): 重新建立" "$work/out" || fail "the unfinished database: $(cat "$work/out")"
[[ $(sqlite3 "$db" "select code from sm_opr") == admin ]] || fail "the database made anew has no super user"
# A database that cannot be read (another program holds it locked) is neither emptied nor kept
# blindly: the run stops, says why, and changes nothing.
db=$work/locked.db
"$initdb" "$(sqlite_cs "$db")" --admin-password first >/dev/null 2>&1 || fail "initdb of the locked database failed"
sqlite3 "$db" "insert into sm_partaker(name, creator) values('丙', 1)"
: >"$db.password-not-shown"
before=$(cat "$hive")
mkfifo "$work/hold"
python3 -c '
import sqlite3, sys
c = sqlite3.connect(sys.argv[1], isolation_level=None)
c.execute("pragma locking_mode=exclusive")
c.execute("begin exclusive")
c.execute("update sm_partaker set name=name")
print("held", flush=True)
open(sys.argv[2]).read()
c.execute("rollback")' "$db" "$work/hold" >"$work/held" &
locker=$!
for _ in $(seq 100); do [[ -s $work/held ]] && break; sleep 0.1; done
ORVEX_SETUP_HOLDS_PASSWORD=1 "$install" --database "$(sqlite_cs "$db")" >"$work/out" 2>&1
rc=$?
echo >"$work/hold"
wait "$locker"
[[ $rc -eq 1 ]] || fail "a database that could not be read: exit $rc: $(cat "$work/out")"
grep -q "数据库文件$db.*database is locked" "$work/out" || fail "the locked database: $(cat "$work/out")"
[[ $(sqlite3 "$db" "select name from sm_partaker") == 丙 && -e $db.password-not-shown ]] || fail "the locked database changed"
[[ $(cat "$hive") == "$before" ]] || fail "the settings changed after a database that could not be read"
# orvex-initdb killed: told, and the settings still name the database they named.
mkdir -p "$work/dying/bin"
ln -s "$bin/../lib" "$work/dying/lib"
cp "$install" "$work/dying/bin/"
printf '#!/bin/sh\nkill -9 $$\n' >"$work/dying/bin/orvex-initdb"
chmod +x "$work/dying/bin/orvex-initdb"
before=$(cat "$hive")
"$work/dying/bin/orvex-install" --database "$(sqlite_cs "$work/never.db")" >"$work/out" 2>&1
[[ $? -eq 1 ]] || fail "a dead orvex-initdb did not fail the run"
grep -q "orvex-initdb被信号9终止" "$work/out" && grep -q "没有建成, 设置没有改变" "$work/out" ||
    fail "a dead orvex-initdb was not told: $(cat "$work/out")"
[[ $(cat "$hive") == "$before" ]] || fail "the settings changed after orvex-initdb died"
end

# The package's version, which orvex-install records in every database it serves: an older package
# never works on a database a newer one installed or upgraded (neither --database nor the
# upgrade of an installed one), says both versions, and changes nothing.
begin "orvex-install: an older package leaves alone a database a newer one installed"
export ORVEX_REGISTRY=$work/registry-versions
hive=$ORVEX_REGISTRY/HKEY_CURRENT_USER.reg
own=$(sed -n 's|.*<ProductVersion>\(.*\)</ProductVersion>.*|\1|p' "$(dirname "${BASH_SOURCE[0]}")/../../setup/package/Install.xml")
db=$work/versions.db
"$install" --database "$(sqlite_cs "$db")" --admin-password pw >"$work/out" 2>&1 || fail "--database failed: $(cat "$work/out")"
[[ -n $own && $(sqlite3 "$db" "select version from sm_product_version") == "$own" ]] || fail "the version recorded is not $own"
sqlite3 "$db" "update sm_product_version set version='99.1'; drop table sm_datadic"
before=$(cat "$hive")
for step in --database --upgrade-database; do
    if [[ $step == --database ]]; then
        "$install" --database "$(sqlite_cs "$db")" >"$work/out" 2>&1
    else
        "$install" --upgrade-database >"$work/out" 2>&1
    fi
    [[ $? -eq 1 ]] || fail "$step over a newer database did not fail: $(cat "$work/out")"
    grep -q "已由本系统较新的99.1版安装或升级过, 这个安装包是较旧的${own}版" "$work/out" || fail "$step said: $(cat "$work/out")"
    [[ $(sqlite3 "$db" "select version from sm_product_version; select count(*) from sqlite_master where name='sm_datadic'") == $'99.1\n0' ]] ||
        fail "$step changed the newer database"
    [[ $(cat "$hive") == "$before" ]] || fail "$step changed the settings"
done
sqlite3 "$db" "update sm_product_version set version='0.9'"
"$install" --database "$(sqlite_cs "$db")" >"$work/out" 2>&1 || fail "--database over an older database failed: $(cat "$work/out")"
[[ $(sqlite3 "$db" "select version from sm_product_version; select count(*) from sqlite_master where name='sm_datadic'") == "$own"$'\n1' ]] ||
    fail "the older database was not brought up to $own"
end

# Another program's database is none of this system's: one whose tables hold no row yet (and one
# where this system's empty tables stand beside them) is refused before anything changes, naming
# what it holds; every object of it is still there afterwards, as sqlite3 and psql read it.
begin "orvex-install: another program's empty database is refused and left whole (SQLite)"
export ORVEX_REGISTRY=$work/registry-other
hive=$ORVEX_REGISTRY/HKEY_CURRENT_USER.reg
other=$work/other.db
"$initdb" "$(sqlite_cs "$other")" --admin-password pw >/dev/null 2>&1 || fail "initdb of other.db failed"
for table in $(sqlite3 "$other" "select name from sqlite_master where type='table' and name not like 'sqlite_%'"); do
    sqlite3 "$other" "delete from \"$table\""
done
sqlite3 "$other" "create table invoices(id integer, total integer); create view open_invoices as select * from invoices;
    create trigger invoices_kept after delete on invoices begin select 1; end"
objects() { sqlite3 "$other" "select type||' '||name from sqlite_master order by 1"; }
before=$(objects)
"$install" --database "$(sqlite_cs "$other")" >"$work/out" 2>&1
rc=$?
[[ $rc -eq 1 ]] || fail "--database over another program's file exited $rc: $(cat "$work/out")"
for said in "不是本系统的数据表或对象" "数据表 invoices" "视图 open_invoices" "触发器 invoices_kept" "数据库和设置都没有改变"; do
    grep -qF "$said" "$work/out" || fail "the refusal did not say '$said': $(cat "$work/out")"
done
grep -q "重新建立\|初始密码" "$work/out" && fail "the file was made anew: $(cat "$work/out")"
[[ $(objects) == "$before" ]] || fail "the file's objects changed: $(objects)"
[[ ! -e $hive ]] || ! grep -q DBconnStr "$hive" || fail "a refused file was written into the settings"
end

begin "orvex-install: another program's empty database is refused and left whole (PostgreSQL, with and without the right to make roles)"
if [[ -z ${ORVEX_TEST_PG_ADMIN:-} ]]; then
    echo "skip: ORVEX_TEST_PG_ADMIN is not set"
else
    pg_admin() { PGUSER=postgres psql -XAtq -v ON_ERROR_STOP=1 -d postgres "$@"; }
    owner=h6own$$
    snapshot() {
        PGUSER=$owner PGPASSWORD=Other1pw psql -XAtq -d h6app$$ -c "select string_agg(o, ', ' order by o) from (
            select 'schema '||nspname o from pg_namespace where nspname='ledger'
            union all select c.relkind::text||' '||n.nspname||'.'||c.relname from pg_class c join pg_namespace n on n.oid=c.relnamespace
                where n.nspname in ('ledger','public')
            union all select 'function '||p.oid::regprocedure::text from pg_proc p where p.pronamespace='public'::regnamespace) x"
    }
    for rights in createrole nocreaterole; do
        for ours in without with; do
            export ORVEX_REGISTRY=$work/registry-other-pg-$rights-$ours
            hive=$ORVEX_REGISTRY/HKEY_CURRENT_USER.reg
            pg_admin -c "drop database if exists h6app$$" -c "drop role if exists $owner" \
                -c "create role $owner login $rights password 'Other1pw'" -c "create database h6app$$ owner $owner" >/dev/null
            cs="Provider=PostgreSQL;Data Source=$PGHOST:$PGPORT;Initial Catalog=h6app$$;User ID=$owner;Password=Other1pw"
            if [[ $ours == with ]]; then
                # This system's tables made there first (by the superuser's right to make roles), then emptied.
                pg_admin -c "alter role $owner createrole" >/dev/null
                "$initdb" "$cs" --admin-password pw >/dev/null 2>&1 || fail "initdb in h6app failed"
                pg_admin -c "alter role $owner $rights" >/dev/null
                PGUSER=$owner PGPASSWORD=Other1pw psql -XAtq -d h6app$$ -c "do \$\$ declare r record; begin for r in
                    select tablename from pg_tables where schemaname = 'public' loop execute format('truncate %I cascade', r.tablename);
                    end loop; end \$\$" >/dev/null
            fi
            PGUSER=$owner PGPASSWORD=Other1pw psql -XAtq -v ON_ERROR_STOP=1 -d h6app$$ >/dev/null <<'SQL' || fail "the other program's schema was not made"
create schema ledger;
create table ledger.entries (id integer, amount numeric);
create table invoices (id integer, total numeric);
create view open_invoices as select * from invoices;
create function invoice_total(integer) returns numeric language sql as 'select total from invoices where id = $1';
SQL
            before=$(snapshot)
            "$install" --database "$cs" >"$work/out" 2>&1
            rc=$?
            [[ $rc -eq 1 ]] || fail "$rights, $ours this system's tables: --database exited $rc: $(cat "$work/out")"
            for said in "不是本系统的数据表或对象" "模式 ledger" "数据表 ledger.entries" "数据表 public.invoices" \
                "视图 public.open_invoices" "函数 public.invoice_total(integer)" "数据库和设置都没有改变"; do
                grep -qF "$said" "$work/out" || fail "$rights, $ours: the refusal did not say '$said': $(cat "$work/out")"
            done
            grep -q "重新建立\|初始密码\|没有建成" "$work/out" && fail "$rights, $ours: the database was made anew: $(cat "$work/out")"
            after=$(snapshot)
            [[ -n $before && $after == "$before" ]] || fail "$rights, $ours: the database changed: before [$before] after [$after]"
            [[ ! -e $hive ]] || ! grep -q DBconnStr "$hive" || fail "$rights, $ours: the refused database was written into the settings"
            grep -q "sm_\|orvex_integer_like\|运算符" "$work/out" && fail "$rights, $ours: the refusal named this system's own objects: $(cat "$work/out")"
            [[ $ours == without || $rights == createrole ]] || echo "     the refusal ($rights, $ours): $(grep -F 不是本系统 "$work/out")"
            if [[ $ours == with && $rights == createrole ]]; then
                # The other program's objects gone, this system's empty tables are made anew, by name.
                PGUSER=$owner PGPASSWORD=Other1pw psql -XAtq -d h6app$$ \
                    -c "drop schema ledger cascade; drop view open_invoices; drop function invoice_total(integer); drop table invoices" >/dev/null
                "$install" --database "$cs" >"$work/out" 2>&1 || fail "the unfinished database was not made anew: $(cat "$work/out")"
                grep -q "上次没有建成(其中没有任何数据): 重新建立" "$work/out" || fail "the remake said: $(cat "$work/out")"
                [[ $(PGUSER=$owner PGPASSWORD=Other1pw psql -XAtq -d h6app$$ -c "select code from sm_opr") == admin ]] ||
                    fail "the database made anew has no super user"
            fi
        done
    done
    pg_admin -c "drop database if exists h6app$$ with (force)" >/dev/null
    pg_admin -c "do \$\$ declare r record; begin for r in select rolname from pg_roles where rolname like '${owner}%' order by length(rolname) desc loop execute format('drop owned by %I cascade', r.rolname); execute format('drop role %I', r.rolname); end loop; end \$\$" >/dev/null ||
        fail "the test's roles were not dropped"
fi
end

# A settings journal that is no plain file neither holds up nor fills orvex-install: each form is
# set aside under a free name and the program answers at once. `timeout` is only a hang guard.
begin "orvex-install: a settings journal that is no plain file is set aside and the program goes on"
for form in fifo link-to-dev-zero folder rejected-name-folder; do
    export ORVEX_REGISTRY=$work/registry-journal-$form
    hive=$ORVEX_REGISTRY/HKEY_CURRENT_USER.reg
    "$install" --support-email help@example.com >"$work/out" 2>&1 || fail "$form: the settings were not made: $(cat "$work/out")"
    journal=$ORVEX_REGISTRY/.settings-replace
    case $form in
    fifo) mkfifo "$journal" ;;
    link-to-dev-zero) ln -s /dev/zero "$journal" ;;
    folder) mkdir -p "$journal/inner" ;;
    rejected-name-folder)
        mkdir -p "$journal.rejected/inner"
        printf '../elsewhere\n' >"$journal"
        ;;
    esac
    for program in first second; do
        timeout 60 "$install" --check >"$work/out" 2>&1
        rc=$?
        [[ $rc -ne 124 ]] || fail "$form: the $program orvex-install hung"
        [[ $rc -eq 0 ]] || fail "$form: the $program orvex-install --check exited $rc: $(cat "$work/out")"
    done
    [[ ! -e $journal && ! -L $journal ]] || fail "$form: the journal still stands"
    aside=$journal.rejected
    [[ $form != rejected-name-folder ]] || aside=$journal.rejected.1
    [[ -e $aside || -L $aside ]] || fail "$form: nothing was set aside as $aside: $(ls -a "$ORVEX_REGISTRY")"
    [[ $(reg_value "$(product_key Orvex)\\Console" Email) == help@example.com ]] ||
        fail "$form: the settings changed: $(reg_value "$(product_key Orvex)\\Console" Email)"
done
end

finish
