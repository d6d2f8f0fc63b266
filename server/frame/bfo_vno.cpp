#include "server/frame/bfo_vno.h"

#include "platform/codepage.h"
#include "server/frame/call_frame.h"
#include "server/frame/dpo_connect.h"
#include "server/frame/dpo_sm_seqno.h"
#include "server/frame/parameter_bags.h"
#include "server/frame/server_database.h"

using orvex::Variant;

namespace BFO_Vno {
namespace {

constexpr std::int64_t kNumberWidth = 12;

std::string withoutBlanks(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    return text.substr(begin, end - begin);
}

std::string connectionFor(const Variant& GlobalParamstr) {
    return orvex::server::serverConnectionString(orvex::server::loadBag(GlobalParamstr));
}

struct Rule {
    Variant rid;
    std::string prefix;  // as stored, blanks included
    std::int64_t seqno = 0;
};

// The rule's row by its name (exactly one, or the locate messages), also handed out in rstrs.
Rule locateRule(Tdpo_sm_seqno& dpo, const std::string& name, Variant& rstrs) {
    dpo.Clear();
    dpo.Set("name", Variant(name));
    dpo.LocateByAK();
    auto row = dpo.GetRecordset();
    rstrs = Variant(row);
    return {Variant(row->value("rid").toInt32()),
            row->value("prefixstr").isNull() ? "" : row->value("prefixstr").toText(), row->value("seqno").toInt64()};
}

}  // namespace

std::string FormatVno(const std::string& prefix, std::int64_t number) {
    std::string digits = std::to_string(number);
    std::int64_t zeros = kNumberWidth - static_cast<std::int64_t>(orvex::codepage::gbkLength(prefix)) -
                         static_cast<std::int64_t>(digits.size());
    return withoutBlanks(prefix) + std::string(zeros >= 1 ? static_cast<std::size_t>(zeros) : 0, '0') + digits;
}

int NewVno(const Variant& GlobalParamstr, const std::string& SequenceName, std::string& Seqno, std::int32_t&,
           std::string& rststr, Variant& rstrs) {
    Seqno.clear();
    rststr.clear();
    rstrs = Variant();
    const std::string connectionString = connectionFor(GlobalParamstr);
    const auto draw = [&](orvex::ado::Connection& connection) {
        Tdpo_sm_seqno dpo(connection);
        Rule rule = locateRule(dpo, SequenceName, rstrs);
        dpo.Clear();
        dpo.SetRid(rule.rid);
        dpo.IncrementByPK("seqno");
        Seqno = FormatVno(rule.prefix, dpo.GetRecordset()->value("seqno").toInt64());
    };
    // SQLite has one writer at a time, and inside a write frame this thread's caller is it: a
    // transaction of our own would wait for the caller's end. There the draw joins the caller's
    // transaction; a number drawn in a transaction that rolls back was never stored, so issuing
    // it again makes no duplicate.
    if (Tdpo_connect* caller = Tdpo_connect::WriteTransactionOn(connectionString);
        caller != nullptr && caller->GetConnection().dialect() == orvex::ado::Dialect::SQLite) {
        int result = orvex::server::guardCall(rststr, [&] {
            draw(caller->GetConnection());
            return 1;
        });
        if (result == 0) Seqno.clear();
        return result;
    }
    Tdpo_connect connect(connectionString);
    int result = 0;
    if (connect.GetConnection().dialect() == orvex::ado::Dialect::PostgreSQL) {
        // Every draw of a rule updates its one row, and the next draw waits for that row's lock
        // until the draw's transaction ends. The increment is a statement outside any transaction
        // here, a transaction of its own that reads the new number back: the lock lasts as long
        // as that statement in the database, not a round trip to this process and back.
        result = orvex::server::guardCall(rststr, [&] {
            draw(connect.GetConnection());
            return 1;
        });
    } else {
        result = orvex::server::runInTransaction(connect, rststr, [&] { draw(connect.GetConnection()); });
    }
    if (result == 0) Seqno.clear();
    return result;
}

int PeekVno(const Variant& GlobalParamstr, const std::string& SequenceName, std::string& Seqno, std::int32_t&,
            std::string& rststr, Variant& rstrs) {
    Seqno.clear();
    rststr.clear();
    rstrs = Variant();
    Tdpo_connect connect(connectionFor(GlobalParamstr));
    Tdpo_sm_seqno dpo(connect.GetConnection());
    Rule rule = locateRule(dpo, SequenceName, rstrs);
    Seqno = FormatVno(rule.prefix, rule.seqno + 1);
    return 1;
}

}  // namespace BFO_Vno
