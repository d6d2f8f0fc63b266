/*
 * Answers whether the session's operator may run a program. It does so with one counting query
 * over the operator's subsystem grants joined to the subsystems' program bindings.
 */
#include "server/operators/blo_sm_pgm_canberun.h"

#include "server/frame/call_frame.h"

using orvex::Variant;

namespace {
const char* const kCanBeRun =
    "select Count(*)as pgmcnt from ((sm_opr_subsystem\n"
    "inner join sm_opr on(sm_opr_subsystem.opr=sm_opr.rid))\n"
    "inner join sm_subsystem_pgm on(sm_opr_subsystem.subsystemid=sm_subsystem_pgm.subsystemid))\n"
    "where sm_opr.rid=:H_opr and sm_subsystem_pgm.pgmid=:H_pgmid";
}  // namespace

int blo_sm_pgm_canberun(const Variant& GlobalParamstr, const Variant& BloParamstr, std::int32_t& flag, std::int32_t&, std::string& rststr, Variant& rstrs) {
    flag = 0;
    rststr.clear();
    rstrs = Variant();
    orvex::server::CallScope call(GlobalParamstr);
    TOvParameters parameters = orvex::server::loadBag(BloParamstr);
    const Variant program = parameters.GetParam("pgmid");
    // A bag without "pgmid" asks about program 0.
    const std::int32_t pgmid = program.isEmpty() ? 0 : program.toInt32();
    auto rows = call.connection().query(kCanBeRun, {{"H_opr", Variant(call.session().opr)}, {"H_pgmid", Variant(pgmid)}});
    // A program reached through two granted subsystems counts 2 and still gives flag 1.
    flag = rows->value("pgmcnt").toInt64() >= 1 ? 1 : 0;
    return 1;
}
