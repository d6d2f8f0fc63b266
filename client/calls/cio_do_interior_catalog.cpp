/*
 * Forwards the lending operations on dossier files (outreg, inreg and move) to the same-named
 * Ido_interior_catalog methods through the base's call helper, passing each argument on as
 * received. Each has an Untold twin that names the same server method but goes through
 * callUnshown, so the two forms differ only in how the client reports a refusal.
 */
#include "client/calls/cio_do_interior_catalog.h"

Tcio_do_interior_catalog::Tcio_do_interior_catalog(const std::string& host) : ClientObject(host) {}

int Tcio_do_interior_catalog::outreg(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr,
                                     std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) {
    return call(&Ido_interior_catalog::outreg, GlobalParamstr, Paramstr, rstno, rststr, rstrs);
}

int Tcio_do_interior_catalog::inreg(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr,
                                    std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) {
    return call(&Ido_interior_catalog::inreg, GlobalParamstr, Paramstr, rstno, rststr, rstrs);
}

// Handing on is one server call here, not an inreg followed by an outreg.
int Tcio_do_interior_catalog::move(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr,
                                   std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) {
    return call(&Ido_interior_catalog::move, GlobalParamstr, Paramstr, rstno, rststr, rstrs);
}

// Same server method as outreg, so after a result of 0 the caller must read the refusal in rststr
// itself, since callUnshown does not show it.
int Tcio_do_interior_catalog::outregUntold(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr,
                                           std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) {
    return callUnshown(&Ido_interior_catalog::outreg, GlobalParamstr, Paramstr, rstno, rststr, rstrs);
}

int Tcio_do_interior_catalog::inregUntold(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr,
                                          std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) {
    return callUnshown(&Ido_interior_catalog::inreg, GlobalParamstr, Paramstr, rstno, rststr, rstrs);
}

int Tcio_do_interior_catalog::moveUntold(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr,
                                         std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) {
    return callUnshown(&Ido_interior_catalog::move, GlobalParamstr, Paramstr, rstno, rststr, rstrs);
}
