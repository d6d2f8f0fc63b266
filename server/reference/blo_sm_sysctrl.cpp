/*
 * Implements the three choice operations of a system option over sm_sysctrl_desc: listing an
 * option's choices, reading its default and making one choice the default. Each opens a CallScope
 * from GlobalParamstr and clears the outputs first. The two bag-driven ones read sysctrltype, and
 * rid, through loadBag. Setdefaultitem requires the super user and parses rid before any write.
 * Then, in one transaction, it clears the option's deftag, confirms that the rid belongs to that
 * option and tags it, so a failure leaves the old tags.
 */
#include "server/reference/blo_sm_sysctrl.h"

#include <charconv>

#include "server/frame/call_frame.h"
#include "server/frame/engine_messages.h"
#include "server/frame/parameter_bags.h"
#include "server/frame/server_error.h"
#include "server/frame/sessions.h"
#include "server/reference/dpo_sm_sysctrl_desc.h"
#include "shared/utl_public.h"

using orvex::Variant;

namespace {

// Value in deftag that marks a choice as its option's default.
const char* const kDefaultTag = "缺省";

// Empty and null Variants both become "" instead of being converted to text.
std::string textOf(const Variant& value) { return value.isEmpty() || value.isNull() ? "" : value.toText(); }

// The bag's choice as a whole number, 0 when absent; anything else fails before a write.
std::int32_t wholeNumber(const Variant& value) {
    // For example, " 42 " trims to "42" and gives 42. "4x" parses 4 but end stops at 'x', so it
    // throws, and "+5" throws because from_chars rejects a leading '+'.
    const std::string text = utl_public::VarToTrimmedText(textOf(value));
    if (text.empty()) return 0;
    std::int32_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        throw orvex::server::BusinessError("'" + text + "' is not a valid integer value");
    return number;
}

}  // namespace

int blo_sm_sysctrl_getallitems(const Variant& GlobalParamstr, const std::string& CtrlName, std::int32_t&,
                               std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    orvex::server::CallScope call(GlobalParamstr);
    Tdpo_sm_sysctrl_desc choices(call.connection());
    choices.Clear();
    // Trimmed here, whereas getdefaultitem matches sysctrltype exactly as the bag gives it.
    choices.Set("sysctrltype", Variant(utl_public::VarToTrimmedText(CtrlName)));
    choices.QueryMatchBy();
    rstrs = Variant(choices.GetRecordset());
    return 1;
}

int blo_sm_sysctrl_getdefaultitem(const Variant& GlobalParamstr, const Variant& BloParamstr, std::int32_t&,
                                  std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    orvex::server::CallScope call(GlobalParamstr);
    const std::string option = textOf(orvex::server::loadBag(BloParamstr).GetParam("sysctrltype"));
    Tdpo_sm_sysctrl_desc choices(call.connection());
    choices.Clear();
    choices.Set("sysctrltype", Variant(option));
    choices.Set("deftag", Variant(kDefaultTag));
    choices.QueryMatchBy();
    // With both conditions set, two or more rows mean several tagged defaults; zero rows is no
    // error and answers an empty set.
    if (choices.GetRecordset()->recordCount() > 1) throw orvex::server::BusinessError(option + "有多个缺省选项!");
    rstrs = Variant(choices.GetRecordset());
    return 1;
}

int blo_sm_sysctrl_setdefaultitem(const Variant& GlobalParamstr, const Variant& BloParamstr, std::int32_t&,
                                  std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    orvex::server::CallScope call(GlobalParamstr);
    // Comes before the bag is parsed and before the transaction is opened.
    orvex::server::requireSuperUser();
    TOvParameters bag = orvex::server::loadBag(BloParamstr);
    const std::string option = utl_public::VarToTrimmedText(textOf(bag.GetParam("sysctrltype")));
    // Parsed outside the transaction, so a bad rid throws before any deftag is cleared; an absent
    // rid becomes 0.
    const std::int32_t choice = wholeNumber(bag.GetParam("rid"));
    Tdpo_sm_sysctrl_desc choices(call.connection());
    return orvex::server::runInTransaction(call.connect(), rststr, [&] {
        orvex::ado::Connection& connection = call.connection();
        // Clearing comes first so that, once the row below is tagged, it is the option's single
        // default.
        connection.execute("update sm_sysctrl_desc set deftag='' where sysctrltype=:H_sysctrltype",
                           {{"H_sysctrltype", Variant(option)}});
        // Only a choice of the named option can become its default: another option's choice would
        // leave that option with two defaults.
        auto own = connection.query("select rid from sm_sysctrl_desc where rid=:H_rid and sysctrltype=:H_sysctrltype",
                                    {{"H_rid", Variant(choice)}, {"H_sysctrltype", Variant(option)}});
        // Throwing inside the transaction body is what leaves the clear above without effect.
        if (own->recordCount() == 0) {
            const auto& settings = orvex::server::sm_sysctrl_desc_settings();
            throw orvex::server::BusinessError(orvex::server::engineMessage(
                orvex::server::EngineMessage::UpdateNone, settings.caption + "(" + settings.name + ")"));
        }
        choices.Clear();
        // After Clear, SetRid makes this rid the only key, so UpdateByPK writes deftag on that
        // single row.
        choices.SetRid(Variant(choice));
        choices.Set("deftag", Variant(kDefaultTag));
        choices.UpdateByPK();
        rstrs = Variant(choices.GetRecordset());
    });
}
