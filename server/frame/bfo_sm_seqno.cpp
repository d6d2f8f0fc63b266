/*
 * Checks a changed prefixstr before the standard sm_seqno update. checkPrefix serialises prefix
 * changes, taking an advisory transaction lock on PostgreSQL, and re-reads the rule's row. It
 * throws BusinessError when the new prefix is longer than the rule's prefixlen in GBK bytes, or
 * when another rule already stores the same prefix.
 */
#include "server/frame/bfo_sm_seqno.h"

#include "platform/codepage.h"
#include "platform/recordset.h"
#include "server/frame/parameter_bags.h"
#include "server/frame/server_error.h"

using orvex::Variant;

namespace {

// The message thrown when another rule already carries the prefix.
const char* const kPrefixTaken = "已存在相同的编号字符";

// Empty and null both become "", so a rule with no stored prefix compares equal to a sent "" and
// is not judged.
std::string textOf(const Variant& value) { return value.isEmpty() || value.isNull() ? "" : value.toText(); }

}  // namespace

int Tbfo_sm_seqno::Update(const Variant& GlobalParamstr, std::int32_t rid, const Variant& UpdateParamstr,
                          std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    const Variant prefix = orvex::server::loadBag(UpdateParamstr).GetParam("prefixstr");
    // A bag without prefixstr skips the check; a null prefix is judged as "".
    if (!prefix.isEmpty()) checkPrefix(rid, textOf(prefix));
    return TEntityBusinessObject::Update(GlobalParamstr, rid, UpdateParamstr, rstno, rststr, rstrs);
}

void Tbfo_sm_seqno::checkPrefix(std::int32_t rid, const std::string& prefix) {
    const bool postgres = connection_.dialect() == orvex::ado::Dialect::PostgreSQL;
    // Two prefix changes at other desks wait for each other here, each then seeing what the other
    // stored; on SQLite the write transaction this runs in holds the file.
    if (postgres)
        connection_.query("select 1 as locked from (select pg_catalog.pg_advisory_xact_lock("
                          "pg_catalog.hashtext('sm_seqno.prefixstr'))) l");
    // On PostgreSQL, "for update" locks the rule's row until the transaction ends.
    auto rule = connection_.query(std::string("select prefixlen, prefixstr from sm_seqno where rid=:H_rid") +
                                      (postgres ? " for update" : ""),
                                  {{"H_rid", Variant(rid)}});
    // A rule that is gone is the standard update's to report.
    if (rule->recordCount() != 1 || textOf(rule->value("prefixstr")) == prefix) return;
    const Variant length = rule->value("prefixlen");
    // A prefixlen that is not an integer becomes 0, which allows any length.
    const std::int64_t limit = length.isInteger() ? length.integer() : 0;
    const std::size_t bytes = orvex::codepage::gbkLength(prefix);
    // For example, a prefix of "AB" plus one Chinese character is 4 bytes; with a prefixlen of 3
    // it is refused.
    if (limit > 0 && bytes > static_cast<std::size_t>(limit))
        throw orvex::server::BusinessError("编号前缀“" + prefix + "”长" + std::to_string(bytes) + "个字节（汉字算两个），超过了该编号规则的前缀长度" +
                                           std::to_string(limit) + "，没有保存");
    // The prefix is compared exactly as sent, blanks included, against every rule except this one.
    auto clash = connection_.query("select rid from sm_seqno where prefixstr=:H_prefixstr and rid<>:H_rid",
                                   {{"H_prefixstr", Variant(prefix)}, {"H_rid", Variant(rid)}});
    if (clash->recordCount() > 0) throw orvex::server::BusinessError(kPrefixTaken);
}
