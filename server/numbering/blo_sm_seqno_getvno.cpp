#include "server/numbering/blo_sm_seqno_getvno.h"

#include <exception>
#include <iostream>

#include "platform/ado/database_notices.h"
#include "server/frame/bfo_vno.h"

using orvex::Variant;

namespace {

// The caller only sees an empty number; the reason is for whoever runs the server: its log where
// it keeps one (counted, timed), otherwise the standard error.
void reportFailure(const std::string& reason) {
    const std::string text = "GetVno: " + reason;
    if (!orvex::ado::passFailure("GetVno failed", text)) std::cerr << text << std::endl;
}

}  // namespace

int blo_sm_seqno_getvno(const Variant& GlobalParamstr, const std::string& SequenceName, std::string& Seqno,
                        std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    Seqno.clear();
    rststr.clear();
    rstrs = Variant();
    try {
        BFO_Vno::PeekVno(GlobalParamstr, SequenceName, Seqno, rstno, rststr, rstrs);
    } catch (const std::exception& e) {
        reportFailure(e.what());
        Seqno.clear();
    } catch (...) {
        reportFailure("failed");
        Seqno.clear();
    }
    rststr.clear();
    rstrs = Variant();
    return 1;
}
