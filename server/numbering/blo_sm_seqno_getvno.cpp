#include "server/numbering/blo_sm_seqno_getvno.h"

#include <exception>
#include <iostream>

#include "platform/ado/database_notices.h"
#include "server/frame/bfo_vno.h"

using orvex::Variant;

int blo_sm_seqno_getvno(const Variant& GlobalParamstr, const std::string& SequenceName, std::string& Seqno,
                        std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    Seqno.clear();
    rststr.clear();
    rstrs = Variant();
    try {
        BFO_Vno::PeekVno(GlobalParamstr, SequenceName, Seqno, rstno, rststr, rstrs);
    } catch (const std::exception& e) {
        // The caller only sees an empty number; the reason is for whoever runs the server: its
        // log where it keeps one (counted, timed), otherwise the standard error.
        if (!orvex::ado::passFailure("GetVno failed", std::string("GetVno: ") + e.what()))
            std::cerr << "GetVno: " << e.what() << std::endl;
        Seqno.clear();
    } catch (...) {
        if (!orvex::ado::passFailure("GetVno failed", "GetVno: failed")) std::cerr << "GetVno: failed" << std::endl;
        Seqno.clear();
    }
    rststr.clear();
    rstrs = Variant();
    return 1;
}
