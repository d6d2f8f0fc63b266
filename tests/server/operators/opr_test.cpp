// The operators through their transaction functions: the family's departures, login, password
// change, the delete's checks and cascades, sessions and rights, and the rights queries.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "platform/ado/statement_trace.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "server/frame/blo_sm_sql.h"
#include "server/frame/sessions.h"
#include "server/operators/blo_sm_opr.h"
#include "server/operators/blo_sm_pgm_canberun.h"
#include "shared/password_hash.h"
#include "tests/server/call_outcome.h"
#include "tests/server/server_fixture.h"
#include "tests/server/statement_plans.h"

using orvex::Variant;

namespace {

constexpr const char* kSessionRefused = "会话无效或已过期，请重新登录";
constexpr const char* kSuperUserOnly = "只有系统超级用户才能执行此操作";

class Operators : public ServerDatabaseTest {
protected:
    // Clears any fixed time a test set, so the next test runs on the real clock; without it a test
    // that stops before resetting would shift the clock for every test after it.
    void TearDown() override {
        orvex::clock::setFixedTime(std::nullopt);
        ServerDatabaseTest::TearDown();
    }

    // Turns name/value pairs into an operator bag and inserts it. An empty global falls back to
    // G(), which these tests use as the super user's session (see
    // ANewPasswordEndsTheOperatorsOtherSessionsAtOnce). Passing another global lets a test insert
    // as a clerk or with no session.
    Outcome insert(std::initializer_list<std::pair<const char*, Variant>> values, const Variant& global = {}) {
        // The bag is built before callServer, so the lambda captures one finished Variant by
        // reference.
        const Variant bagVariant = bag(values);
        return callServer([&](auto& rstno, auto& rststr, auto& rstrs) {
            return blo_sm_opr_insert(global.isEmpty() ? G() : global, bagVariant, rstno, rststr, rstrs);
        });
    }
    // Signs in with a name and a password. An accepted login answers one row whose "session" field
    // holds the new token, which sessionBag turns into a usable global.
    Outcome login(const std::string& name, const std::string& passwd) {
        const Variant loginBag = bag({{"loginname", Variant(name)}, {"passwd", Variant(passwd)}});
        return callServer([&](auto& rstno, auto& rststr, auto& rstrs) {
            return blo_sm_opr_login(G(), loginBag, rstno, rststr, rstrs);
        });
    }
    // The password changed is the one of the operator the global's session belongs to, and the old
    // password is checked against that operator's stored hash. A bag entry naming some other
    // operator is not used (see PasswordChangeIsTheSessionOperatorsOwn).
    Outcome changePassword(const Variant& global, const std::string& oldPassword, const std::string& newPassword) {
        const Variant parameters = bag({{"oldpasswd", Variant(oldPassword)}, {"newpasswd", Variant(newPassword)}});
        return callServer([&](auto& rstno, auto& rststr, auto& rstrs) {
            return blo_sm_opr_chgpasswd(global, parameters, rstno, rststr, rstrs);
        });
    }
    Outcome remove(std::int32_t rid, const Variant& global = {}) {
        return callServer([&](auto& rstno, auto& rststr, auto& rstrs) {
            return blo_sm_opr_delete(global.isEmpty() ? G() : global, rid, rstno, rststr, rstrs);
        });
    }
    // Reads the rid straight from the table. The select's row is read without a check, so the code
    // must exist.
    std::int32_t ridOf(const std::string& code) {
        return select("select rid from sm_opr where code='" + code + "'")->value("rid").toInt32();
    }
    // The global bag of a login's session.
    Variant sessionBag(const Outcome& accepted) {
        // Sets only the connection string, the product and the token, with no "opr" entry, so the
        // calling operator can come only from the session.
        TOvParameters global;
        global.SetParam("DBconnStr", globalBag().GetParam("DBconnStr"));
        global.SetParam("Product", Variant("Orvex"));
        global.SetParam("Session", Variant(accepted.text("session")));
        return global.GetData();
    }
};

// The insert answers a 15-column row with passwd blanked and orderno equal to the new rid. The
// table holds a hash in which the plaintext does not appear, and passwordMatches still accepts the
// plaintext.
TEST_P(Operators, InsertHashesThePasswordRecordsDictionaryValuesAndAnswersTheRowWithoutIt) {
    const Outcome added = insert({{"code", Variant("zhang")}, {"name", Variant("张三")}, {"passwd", Variant("AB12CD")},
                                  {"sex", Variant("男")}, {"dept", Variant("")}});
    ASSERT_EQ(added.result, 1) << added.rststr;
    ASSERT_EQ(added.rowCount(), 1u);
    EXPECT_EQ(added.rows()->fieldCount(), 15u);
    EXPECT_EQ(added.text("passwd"), "");
    EXPECT_EQ(added.text("orderno"), added.text("rid"));

    const std::string stored = select("select passwd from sm_opr where code='zhang'")->value("passwd").toText();
    EXPECT_TRUE(orvex::isPasswordHash(stored));
    EXPECT_EQ(stored.find("AB12CD"), std::string::npos);
    EXPECT_TRUE(orvex::passwordMatches(stored, "AB12CD"));

    // A non-empty sex value gets one data-dictionary row under its type. The empty dept adds none,
    // so the table count is exactly 1.
    EXPECT_EQ(select("select count(*) as n from sm_datadic_desc where datadictype='性别' and name='男'")->value("n").toInt32(), 1);
    EXPECT_EQ(count("sm_datadic_desc"), 1);  // the empty department records nothing

    // The duplicate code fails on the unique key, and its new sex value "女" leaves no dictionary
    // row. The count stays at 1, so the dictionary write never outlives a failed insert.
    const Outcome twice = insert({{"code", Variant("zhang")}, {"sex", Variant("女")}});
    EXPECT_EQ(twice.result, 0);
    EXPECT_EQ(twice.rststr, "在记录[新增]时，[人员(sm_opr)]的唯一关键字重复，不可以进行记录的[新增]!");
    EXPECT_EQ(count("sm_datadic_desc"), 1);
}

TEST_P(Operators, ReadsNeverAnswerTheStoredPassword) {
    ASSERT_EQ(insert({{"code", Variant("li")}, {"passwd", Variant("XYZ")}}).result, 1);
    const std::int32_t rid = ridOf("li");
    // Both the read by rid and the whole-table read blank passwd. The whole table also holds the
    // super user's row, hence at least two rows.
    const Outcome one = callServer([&](auto& a, auto& b, auto& c) { return blo_sm_opr_query(G(), rid, a, b, c); });
    const Outcome all = callServer([&](auto& a, auto& b, auto& c) { return blo_sm_opr_getdefault(G(), bag({}), a, b, c); });
    ASSERT_EQ(one.rowCount(), 1u);
    EXPECT_EQ(one.text("passwd"), "");
    ASSERT_GE(all.rowCount(), 2u);
    for (const std::string& passwd : all.column("passwd")) EXPECT_EQ(passwd, "");
}

TEST_P(Operators, LoadExcelRewritesOnlyTheColumnsTheRowCarries) {
    ASSERT_EQ(insert({{"code", Variant("wang")}, {"passwd", Variant("SECRET")}, {"oprtype", Variant("普通")}}).result, 1);
    const Variant row = bag({{"code", Variant("wang")}, {"name", Variant("王五")}});
    // The bag carries only code and name. oprtype and the stored hash must survive, and
    // passwordMatches still accepting "SECRET" shows the hash was not overwritten with an empty
    // password.
    const Outcome loaded = callServer([&](auto& a, auto& b, auto& c) { return blo_sm_opr_loadexcel(G(), row, a, b, c); });
    ASSERT_EQ(loaded.result, 1) << loaded.rststr;
    auto stored = select("select name, oprtype, passwd from sm_opr where code='wang'");
    EXPECT_EQ(stored->value("name").toText(), "王五");
    EXPECT_EQ(stored->value("oprtype").toText(), "普通");
    EXPECT_TRUE(orvex::passwordMatches(stored->value("passwd").toText(), "SECRET"));
}

TEST_P(Operators, LoginHasFourOutcomes) {
    ASSERT_EQ(insert({{"code", Variant("zhao")}, {"name", Variant("赵六")}, {"passwd", Variant("Pw01")}}).result, 1);
    struct Case {
        const char* what;
        std::string name, passwd;
        int result;
        std::int32_t rstno;
        std::string rststr;
    };
    // result 1 means the call ran; rstno then tells accepted (0), wrong password (600003) and
    // unknown name (600002) apart. Blanks around the password are trimmed, but letter case counts.
    // An empty name fails earlier with result 0, because the lookup by unique key needs a value.
    const std::vector<Case> cases{
        {"accepted", "zhao", "Pw01", 1, 0, ""},
        {"accepted with blanks around the password", "zhao", " Pw01\t", 1, 0, ""},
        {"letter case differs", "zhao", "PW01", 1, 600003, "用户密码输入错误！"},
        {"wrong password", "zhao", "nope", 1, 600003, "用户密码输入错误！"},
        {"unknown name", "nobody", "Pw01", 1, 600002, "用户名输入错误！"},
        {"empty name", "", "Pw01", 0, 0,
         "在记录[按唯一关键字进行记录的查找]时必须对[人员(sm_opr)]的唯一关键字字段进行赋值!"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = login(c.name, c.passwd);
        EXPECT_EQ(outcome.result, c.result) << c.what;
        EXPECT_EQ(outcome.rstno, c.rstno) << c.what;
        EXPECT_EQ(outcome.rststr, c.rststr) << c.what;
        // Only an accepted login answers a row; every refusal answers none.
        EXPECT_EQ(outcome.rowCount(), c.rstno == 0 && c.result == 1 ? 1u : 0u) << c.what;
    }
    const Outcome accepted = login("zhao", "Pw01");
    EXPECT_EQ(accepted.text("code"), "zhao");
    EXPECT_EQ(accepted.text("passwd"), "");
    // The token is 64 characters long. The row has 16 fields, against the 15 of insert's answer,
    // and its passwd is blanked as in every other read.
    EXPECT_EQ(accepted.text("session").size(), 64u);
    EXPECT_EQ(accepted.rows()->fieldCount(), 16u);
    // The database keeps only the token's hash.
    EXPECT_EQ(select("select count(*) as n from sm_session where token_hash='" + accepted.text("session") + "'")
                  ->value("n").toInt32(), 0);
    // ... as the SHA-256 of the token in lower-case hex, the form every stored session has (worked out
    // here by the system's own sha256sum; the token is hex, so it passes the shell as it is).
    std::string expected(64, '\0');
    // printf %s adds no trailing newline, which would change the digest. fread takes only the
    // first 64 characters, the hex digest, and leaves sha256sum's trailing " -" unread.
    FILE* tool = popen(("printf %s " + accepted.text("session") + " | sha256sum").c_str(), "r");
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(std::fread(expected.data(), 1, expected.size(), tool), expected.size());
    pclose(tool);
    // Exactly one stored session has the digest of the token just issued.
    EXPECT_EQ(select("select count(*) as n from sm_session where token_hash='" + expected + "'")->value("n").toInt32(), 1);

    // An operator with an empty password signs in with an empty password field.
    ASSERT_EQ(insert({{"code", Variant("blank")}}).result, 1);
    // An empty stored password accepts only an empty input; "x" is a wrong password like any
    // other.
    EXPECT_EQ(login("blank", "").rstno, 0);
    EXPECT_EQ(login("blank", "x").rstno, 600003);
}

// A login removes its operator's sessions that are over by searching the operator's sessions by
// their last use, not by reading every session the operator has.
TEST_P(Operators, ALoginFindsTheEndedSessionsOfItsOperatorByTheirLastUse) {
    // The plan check reads SQLite's query plan, and Postgres may choose a different plan depending
    // on the table's size.
    if (onPostgres()) GTEST_SKIP() << "the server's planner picks by the table's size";
    ASSERT_EQ(insert({{"code", Variant("zhao")}, {"passwd", Variant("Pw01")}}).result, 1);
    ASSERT_EQ(login("zhao", "Pw01").rstno, 0);
    // The trace records only the second login's statements. sqlitePlansOf then explains the traced
    // delete on sm_session, exactly one of which ran, and its plan must search by last_used.
    orvex::ado::StatementTrace::clear();
    orvex::ado::StatementTrace::setEnabled(true);
    const Outcome again = login("zhao", "Pw01");
    orvex::ado::StatementTrace::setEnabled(false);
    ASSERT_EQ(again.rstno, 0);
    const std::vector<std::string> plans = sqlitePlansOf(connectionString(), "delete from sm_session");
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_NE(plans[0].find("last_used<?"), std::string::npos) << plans[0];
}

// Both refusals must cost the same number of hashes, so response time does not reveal whether a
// name exists.
TEST_P(Operators, AnUnknownNameCostsOneHashLikeAWrongPassword) {
    ASSERT_EQ(insert({{"code", Variant("wang")}, {"passwd", Variant("wang1")}}).result, 1);
    // This call runs outside the counted window, so building the fixed hash once is not counted.
    // Each counted login below then shows exactly 1.
    login("nobody", "x");  // the first unknown name makes the fixed hash once
    const auto hashesFor = [&](const std::string& name, std::int32_t expected) {
        const std::uint64_t before = orvex::passwordHashesComputed();
        EXPECT_EQ(login(name, "wrong").rstno, expected) << name;
        return orvex::passwordHashesComputed() - before;
    };
    EXPECT_EQ(hashesFor("wang", 600003), 1u);
    EXPECT_EQ(hashesFor("nobody", 600002), 1u);
}

TEST_P(Operators, PasswordChangeIsTheSessionOperatorsOwn) {
    ASSERT_EQ(insert({{"code", Variant("qian")}, {"passwd", Variant("old1")}, {"oprtype", Variant("普通")}}).result, 1);
    ASSERT_EQ(insert({{"code", Variant("sun")}, {"passwd", Variant("sun1")}}).result, 1);
    const Outcome qian = login("qian", "old1");
    ASSERT_EQ(qian.rstno, 0);
    TOvParameters pretending;
    pretending.SetData(sessionBag(qian));
    // The bag now names sun as "opr", but the change checks qian's own hash. So sun's old password
    // is refused, qian's is accepted, and sun's password is untouched.
    pretending.SetParam("opr", Variant(ridOf("sun")));  // a bag naming another operator changes nothing for him

    const Outcome wrong = changePassword(pretending.GetData(), "sun1", "new1");
    EXPECT_EQ(wrong.result, 0);
    EXPECT_EQ(wrong.rststr, "输入的旧密码不对,请重新输入!");

    const Outcome right = changePassword(pretending.GetData(), "old1", "new1");
    EXPECT_EQ(right.result, 1) << right.rststr;
    EXPECT_EQ(login("qian", "new1").rstno, 0);
    EXPECT_EQ(login("qian", "old1").rstno, 600003);
    EXPECT_EQ(login("sun", "sun1").rstno, 0);
}

TEST_P(Operators, ANewPasswordEndsTheOperatorsOtherSessionsAtOnce) {
    ASSERT_EQ(insert({{"code", Variant("li")}, {"passwd", Variant("li1")}, {"oprtype", Variant("普通")}}).result, 1);
    const Variant first = sessionBag(login("li", "li1"));
    const Variant second = sessionBag(login("li", "li1"));
    const Variant third = sessionBag(login("li", "li1"));
    // queryopr answers 1 only while the global's session is accepted, so works() tells whether a
    // session is still live.
    const auto works = [&](const Variant& global) {
        return callServer([&](auto& rstno, auto& rststr, auto& rstrs) {
                   return blo_sm_opr_queryopr(global, bag({}), rstno, rststr, rstrs);
               }).result == 1;
    };
    // Every session was checked a moment ago, so the server would answer them from memory.
    ASSERT_TRUE(works(first) && works(second) && works(third));

    // His own change: the session that made it stays, the others end.
    ASSERT_EQ(changePassword(first, "li1", "li2").result, 1);
    // The session that made the change stays live. The other two end at once, even though they
    // were accepted a moment earlier.
    EXPECT_TRUE(works(first));
    EXPECT_FALSE(works(second));
    EXPECT_FALSE(works(third));

    // The super user's change ends them all, and leaves the super user's own session alone.
    const Variant renewed = sessionBag(login("li", "li2"));
    ASSERT_TRUE(works(renewed));
    // The super user's update sets li's password through G(). It ends every one of li's sessions,
    // including the one opened after the first change, while G() stays live.
    const Outcome set = callServer([&](auto& rstno, auto& rststr, auto& rstrs) {
        return blo_sm_opr_update(G(), ridOf("li"), bag({{"passwd", Variant("li3")}}), rstno, rststr, rstrs);
    });
    ASSERT_EQ(set.result, 1) << set.rststr;
    EXPECT_FALSE(works(first));
    EXPECT_FALSE(works(renewed));
    EXPECT_TRUE(works(G()));
    EXPECT_EQ(login("li", "li3").rstno, 0);

    // An update that leaves the password alone ends nothing.
    const Variant kept = sessionBag(login("li", "li3"));
    // An update that sets only name leaves the password alone, so the session opened with li3
    // stays live.
    ASSERT_EQ(callServer([&](auto& rstno, auto& rststr, auto& rstrs) {
                  return blo_sm_opr_update(G(), ridOf("li"), bag({{"name", Variant("李四")}}), rstno, rststr, rstrs);
              }).result,
              1);
    EXPECT_TRUE(works(kept));
}

// A logout ends the session it names and no other: its token is refused from then on, also when
// the server answered it from memory a moment before, and a second logout is refused as any call
// of an ended session is.
TEST_P(Operators, LogoutEndsItsOwnSessionOnly) {
    ASSERT_EQ(insert({{"code", Variant("li")}, {"passwd", Variant("li1")}, {"oprtype", Variant("普通")}}).result, 1);
    const Variant leaving = sessionBag(login("li", "li1"));
    const Variant staying = sessionBag(login("li", "li1"));
    const auto works = [&](const Variant& global) {
        return callServer([&](auto& rstno, auto& rststr, auto& rstrs) {
                   return blo_sm_opr_queryopr(global, bag({}), rstno, rststr, rstrs);
               }).result == 1;
    };
    ASSERT_TRUE(works(leaving) && works(staying));
    const auto logout = [&](const Variant& global) {
        return callServer([&](auto& rstno, auto& rststr, auto& rstrs) { return blo_sm_opr_logout(global, rstno, rststr, rstrs); });
    };
    // Only the leaving session ends; the other session of the same operator and G() stay live.
    const Outcome ended = logout(leaving);
    ASSERT_EQ(ended.result, 1) << ended.rststr;
    EXPECT_FALSE(works(leaving));
    EXPECT_TRUE(works(staying));
    EXPECT_TRUE(works(G()));
    // The ended token is refused with the same message as any dead session, with result 0.
    const Outcome again = logout(leaving);
    EXPECT_EQ(again.result, 0);
    EXPECT_EQ(again.rststr, "会话无效或已过期，请重新登录");
    // Two sessions were opened and one remains, so the logout removed its row rather than marking
    // it.
    EXPECT_EQ(select("select count(*) from sm_session where opr=" + std::to_string(ridOf("li")))->value(std::size_t{0}).toInt64(), 1);
}

TEST_P(Operators, PasswordsAreHashedBeforeTheWriteHoldsTheDatabase) {
    // Only SQLite makes one writer wait for the whole database file.
    if (GetParam() != TestDatabase::SQLite) GTEST_SKIP() << "one writer holds the whole file on SQLite only";
    // Another writer holds the file; the insert must have hashed its password while it waits.
    orvex::ado::Connection holder(connectionString());
    holder.open();
    holder.beginTrans();
    // An update that matches no row, inside an open transaction, still takes the file's write
    // lock, so the insert's own write must wait until the commit.
    holder.execute("update sm_seqno set seqno=seqno where 1=0");
    const std::uint64_t before = orvex::passwordHashesComputed();
    Outcome outcome;
    std::thread writer([&] {
        outcome = insert({{"code", Variant("zhou")}, {"passwd", Variant("zhou1")}, {"sex", Variant("男")}});
    });
    // Waits up to eight seconds for the hash counter to move while the lock is still held. If
    // hashing happened only after the lock was granted, the counter would not move and the
    // expectation fails. The commit then lets the writer finish.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (orvex::passwordHashesComputed() == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(orvex::passwordHashesComputed(), before) << "the hash waited for the write lock";
    holder.commitTrans();
    writer.join();
    EXPECT_EQ(outcome.result, 1) << outcome.rststr;
    EXPECT_EQ(login("zhou", "zhou1").rstno, 0);
}

TEST_P(Operators, DeleteIsRefusedWhileOtherTablesNameTheOperatorAndCascadesOtherwise) {
    ASSERT_EQ(insert({{"code", Variant("gone")}}).result, 1);
    const std::string rid = std::to_string(ridOf("gone"));
    struct Case {
        std::string insert, remove, message;
    };
    // Each case inserts a row that names the operator in one column. The delete must be refused
    // with a message naming that table and field, and the row is removed so the next case starts
    // clean.
    const std::vector<Case> refusals{
        {"insert into sm_partaker(name, creator) values('某人', " + rid + ")", "delete from sm_partaker",
         "[通讯录(sm_partaker)]的[creator]字段已经使用了您要删除的记录的值,删除[通讯录(sm_partaker)]的相关记录后再删除!"},
        {"insert into sm_events_publish(name, opr) values('事件', " + rid + ")", "delete from sm_events_publish",
         "[事件订阅(sm_events_publish)]的[opr]字段已经使用了您要删除的记录的值,删除[事件订阅(sm_events_publish)]的相关记录后再删除!"},
        {"insert into sm_events_notify(seqno, opr, sendoprid) values('N1', 1, " + rid + ")", "delete from sm_events_notify",
         "[事件提醒(sm_events_notify)]的[sendoprid]字段已经使用了您要删除的记录的值,删除[事件提醒(sm_events_notify)]的相关记录后再删除!"},
        {"insert into sm_vpd_list(vocno, makopr) values('V1', " + rid + ")", "delete from sm_vpd_list",
         "[确认单据明细表(sm_vpd_list)]的[makopr]字段已经使用了您要删除的记录的值,删除[确认单据明细表(sm_vpd_list)]的相关记录后再删除!"},
    };
    for (const Case& c : refusals) {
        run(c.insert);
        const Outcome refused = remove(std::stoi(rid));
        EXPECT_EQ(refused.result, 0);
        EXPECT_EQ(refused.rststr, c.message);
        run(c.remove);
    }
    // The refused deletes left both the super user and "gone".
    EXPECT_EQ(count("sm_opr"), 2);

    // Named by all of them at once, the operator's delete answers the first check's message.
    for (auto c = refusals.rbegin(); c != refusals.rend(); ++c) run(c->insert);
    // The rows were inserted in reverse order, so the first check's message must come from the
    // order of the checks, not from the order of the rows.
    EXPECT_EQ(remove(std::stoi(rid)).rststr, refusals.front().message);
    for (const Case& c : refusals) run(c.remove);

    // Received notices, icons, tools and rights go with the operator.
    run("insert into sm_events_notify(seqno, opr, sendoprid) values('N2', " + rid + ", 1)");
    run("insert into sm_opr_desktop(opr, caption) values(" + rid + ", 'icon')");
    run("insert into sm_opr_tools(opr, caption) values(" + rid + ", 'tool')");
    run("insert into sm_opr_subsystem(opr, subsystemid) values(" + rid + ", 7)");
    // A notice received through opr goes with the operator, unlike one sent through sendoprid
    // above. Desktop icons, tools and subsystem rights go too.
    const Outcome deleted = remove(std::stoi(rid));
    EXPECT_EQ(deleted.result, 1) << deleted.rststr;
    for (const char* table : {"sm_events_notify", "sm_opr_desktop", "sm_opr_tools", "sm_opr_subsystem"}) {
        EXPECT_EQ(count(table), 0) << table;
    }
    // The row is gone, so the delete fails at its lookup by primary key.
    const Outcome again = remove(std::stoi(rid));
    EXPECT_EQ(again.rststr, "在按主键进行[人员(sm_opr)]的记录删除前的记录查询时，查询记录不存在，可能被别人删除!");

    // The super user is refused by its own check, not by any table naming it.
    const Outcome superUser = remove(ridOf("admin"));
    EXPECT_EQ(superUser.result, 0);
    EXPECT_EQ(superUser.rststr, "系统超级用户不能被删除");
}

TEST_P(Operators, CallsNeedALiveSessionAndWritesTheSuperUser) {
    ASSERT_EQ(insert({{"code", Variant("clerk")}, {"passwd", Variant("c1")}, {"oprtype", Variant("普通")}}).result, 1);
    const Variant clerk = sessionBag(login("clerk", "c1"));

    TOvParameters noSession;
    noSession.SetParam("DBconnStr", globalBag().GetParam("DBconnStr"));
    noSession.SetParam("Product", Variant("Orvex"));
    TOvParameters forged;
    forged.SetData(noSession.GetData());
    // The forged token has a real token's length but matches no session, so it is refused like a
    // missing one.
    forged.SetParam("Session", Variant(std::string(64, 'a')));
    for (const Variant& global : {noSession.GetData(), forged.GetData()}) {
        const Outcome read = callServer([&](auto& a, auto& b, auto& c) { return blo_sm_opr_getdefault(global, bag({}), a, b, c); });
        EXPECT_EQ(read.result, 0);
        EXPECT_EQ(read.rststr, kSessionRefused);
        // A write with no live session is refused with the session message, before any check of
        // the operator type.
        EXPECT_EQ(insert({{"code", Variant("x")}}, global).rststr, kSessionRefused);
    }

    // An ordinary operator reads, but neither writes operators nor reads another's rights.
    const Outcome read = callServer([&](auto& a, auto& b, auto& c) { return blo_sm_opr_getdefault(clerk, bag({}), a, b, c); });
    EXPECT_EQ(read.result, 1) << read.rststr;
    // A clerk's insert, its own delete, and a read of another operator's subsystems are all
    // refused with the super user message.
    EXPECT_EQ(insert({{"code", Variant("y")}}, clerk).rststr, kSuperUserOnly);
    EXPECT_EQ(remove(ridOf("clerk"), clerk).rststr, kSuperUserOnly);
    const Outcome others = callServer([&](auto& a, auto& b, auto& c) {
        return blo_sm_opr_getsubsystem(clerk, ridOf("admin"), bag({}), a, b, c);
    });
    EXPECT_EQ(others.rststr, kSuperUserOnly);

    // Idle beyond the limit: the session is over.
    orvex::clock::setFixedTime(orvex::DateTime{orvex::clock::now().days + 13.0 / 24.0});
    // DateTime counts in days, so 13.0/24.0 moves the clock 13 hours ahead, past the twelve-hour
    // idle limit named below.
    const Outcome late = callServer([&](auto& a, auto& b, auto& c) { return blo_sm_opr_getdefault(clerk, bag({}), a, b, c); });
    EXPECT_EQ(late.rststr, kSessionRefused);
}

TEST_P(Operators, ReadsKeepTheirSessionAliveWhetherTheyAnswerOrFail) {
    // Reads write the session's last use after their reads: eleven hours apart, a session in use
    // outlives the twelve hours of idle limit.
    struct Case {
        const char* read;
        // Each call takes a global and the three out-parameters, so one loop can drive different
        // server functions.
        std::function<int(const Variant& global, std::int32_t&, std::string&, Variant&)> call;
        int result;
    };
    // The middle case passes a Variant that is not a bag, so the operation fails with result 0,
    // yet the session's last use must still be written.
    const std::vector<Case> cases{
        {"a table's read", [&](const Variant& g, auto& a, auto& b, auto& c) { return blo_sm_opr_getdefault(g, bag({}), a, b, c); }, 1},
        {"a read whose operation fails",
         [&](const Variant& g, auto& a, auto& b, auto& c) { return blo_sm_opr_getdefault(g, Variant("no bag"), a, b, c); }, 0},
        {"a client's query", [&](const Variant& g, auto& a, auto& b, auto& c) { return blo_sm_sql_query(g, "select 1 as one", a, b, c); }, 1},
    };
    const double start = orvex::clock::now().days;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        // Each case gets its own ordinary operator, so max(last_used) below reads only that case's
        // sessions.
        const Variant global = globalFor("reader" + std::to_string(++n), "普通");
        for (int step = 1; step <= 2; ++step) {
            // Step 1 runs at start+11h and step 2 at start+22h. 22 hours is past the limit, but
            // only 11 hours after step 1, so step 2 is accepted only if step 1 wrote last_used.
            // last_used then equals clockSeconds() at step 2's fixed time.
            orvex::clock::setFixedTime(orvex::DateTime{start + step * 11.0 / 24.0});
            const Outcome read = callServer([&](auto& a, auto& b, auto& c2) { return c.call(global, a, b, c2); });
            EXPECT_EQ(read.result, c.result) << read.rststr;
            EXPECT_NE(read.rststr, kSessionRefused);
        }
        EXPECT_EQ(select("select max(last_used) from sm_session inner join sm_opr on sm_opr.rid=sm_session.opr where "
                         "sm_opr.code='reader" + std::to_string(n) + "'")
                      ->value(std::size_t{0})
                      .toInt64(),
                  orvex::server::clockSeconds());
        // The next case's session is made at the real time, not 22 hours on.
        orvex::clock::setFixedTime(std::nullopt);
    }
}

TEST_P(Operators, RightsQueriesFollowTheGrants) {
    ASSERT_EQ(insert({{"code", Variant("user")}, {"name", Variant("用户甲")}, {"passwd", Variant("u1")}, {"oprtype", Variant("普通")}}).result, 1);
    const std::int32_t user = ridOf("user");
    // Programs 1 to 3 are created, and subsystem 1 (pid 2) binds programs 1 and 2. Subsystem 2
    // (pid 1) binds none. The user holds both subsystems, so program 3 is reachable through
    // neither.
    run("insert into sm_pgm(jobname) values('frm_a')");
    run("insert into sm_pgm(jobname) values('frm_b')");
    run("insert into sm_pgm(jobname) values('frm_c')");
    run("insert into sm_subsystem(pid, name, descr, helpfile) values(2, '财务', '财务系统', 'fin.htm')");
    run("insert into sm_subsystem(pid, name) values(1, '空的')");
    run("insert into sm_subsystem_pgm(subsystemid, pgmid) values(1, 1)");
    run("insert into sm_subsystem_pgm(subsystemid, pgmid) values(1, 2)");
    run("insert into sm_opr_subsystem(orderno, opr, subsystemid) values(5, " + std::to_string(user) + ", 1)");
    run("insert into sm_opr_subsystem(orderno, opr, subsystemid) values(9, " + std::to_string(user) + ", 2)");
    const Variant userSession = sessionBag(login("user", "u1"));

    const Outcome granted = callServer([&](auto& a, auto& b, auto& c) {
        // An entry the query does not know is ignored rather than refused.
        return blo_sm_opr_getsubsystem(userSession, user, bag({{"anything", Variant("x")}}), a, b, c);
    });
    ASSERT_EQ(granted.result, 1) << granted.rststr;
    std::vector<std::string> names;
    for (const auto& field : granted.rows()->fields()) names.push_back(orvex::codepage::asciiLower(field.name));
    EXPECT_EQ(names, (std::vector<std::string>{"rid", "oprsubid", "jobname", "pid", "orderno", "name", "descr", "helpfile"}));
    // Ordered by the parent subsystem: the empty one (pid 1) first, with no program.
    ASSERT_EQ(granted.rowCount(), 3u);
    // Column 2 is jobname; the empty subsystem's row has no program, so the cell is null. Programs
    // 1 and 2 follow in either order.
    EXPECT_TRUE(granted.rows()->cell(0, 2).isNull());
    EXPECT_EQ(granted.text("name", 0), "空的");
    EXPECT_EQ(granted.text("jobname", 1) + granted.text("jobname", 2) == "frm_afrm_b" ||
                  granted.text("jobname", 1) + granted.text("jobname", 2) == "frm_bfrm_a",
              true);

    // Programs 1 and 2 can run through subsystem 1; program 3 cannot.
    for (auto [pgmid, flag] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{3, 0}}) {
        std::int32_t canRun = -1;
        const Variant program = bag({{"pgmid", Variant(std::to_string(pgmid))}});
        // The bag's "opr" names the super user; the session's operator is the one asked about.
        TOvParameters pretending;
        pretending.SetData(userSession);
        pretending.SetParam("opr", Variant(ridOf("admin")));
        const Outcome answer = callServer([&](auto& a, auto& b, auto& c) {
            return blo_sm_pgm_canberun(pretending.GetData(), program, canRun, a, b, c);
        });
        EXPECT_EQ(answer.result, 1) << answer.rststr;
        EXPECT_EQ(canRun, flag) << "program " << pgmid;
    }

    struct Query {
        std::vector<std::pair<const char*, Variant>> values;
        std::size_t rows;
    };
    // No condition, or an empty code, gives both operators. "se" lies inside "user" but not at its
    // start, so code is not matched only from its start. Two conditions must both hold, and an
    // unknown name gives no rows. Every answer has 5 columns.
    for (const Query& q : std::vector<Query>{{{}, 2}, {{{"code", Variant("se")}}, 1}, {{{"code", Variant("")}}, 2},
                                             {{{"code", Variant("u")}, {"name", Variant("甲")}}, 1},
                                             {{{"name", Variant("nobody")}}, 0}}) {
        TOvParameters parameters;
        for (const auto& [name, value] : q.values) parameters.SetParam(name, value);
        const Variant p = parameters.GetData();
        const Outcome found = callServer([&](auto& a, auto& b, auto& c) { return blo_sm_opr_queryopr(G(), p, a, b, c); });
        ASSERT_EQ(found.result, 1) << found.rststr;
        EXPECT_EQ(found.rowCount(), q.rows);
        EXPECT_EQ(found.rows()->fieldCount(), 5u);
    }
}

INSTANTIATE_ON_BOTH_DATABASES(Operators);

}  // namespace
