/*
 * Forwards each dossier operation to the matching Ido_dossier_catalog method of the server object
 * held by the ClientObject base, passing every argument through as received and returning the
 * helper's result. Paired methods such as coali and coaliUntold name the same server method and
 * differ only in going through call or callUnshown, so the server cannot tell them apart and only
 * the client's handling of a refusal changes.
 */
#include "client/calls/cio_do_dossier_catalog.h"

// All setup happens in the ClientObject base, which gets the host as given.
Tcio_do_dossier_catalog::Tcio_do_dossier_catalog(const std::string& host) : ClientObject(host) {}

// Reaches the server's Delete through callUnshown rather than call, so a refusal stays in rststr
// instead of being shown.
int Tcio_do_dossier_catalog::DeleteUntold(const orvex::Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno,
                                          std::string& rststr, orvex::Variant& rstrs) {
    return callUnshown(&Ido_dossier_catalog::Delete, GlobalParamstr, rid, rstno, rststr, rstrs);
}

int Tcio_do_dossier_catalog::coali(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr,
                                   std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) {
    return call(&Ido_dossier_catalog::coali, GlobalParamstr, Paramstr, rstno, rststr, rstrs);
}

int Tcio_do_dossier_catalog::coaliUntold(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr,
                                         std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) {
    return callUnshown(&Ido_dossier_catalog::coali, GlobalParamstr, Paramstr, rstno, rststr, rstrs);
}

int Tcio_do_dossier_catalog::checkrow(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr,
                                      std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) {
    return call(&Ido_dossier_catalog::checkrow, GlobalParamstr, Paramstr, rstno, rststr, rstrs);
}

int Tcio_do_dossier_catalog::checkrowUntold(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr,
                                            std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) {
    return callUnshown(&Ido_dossier_catalog::checkrow, GlobalParamstr, Paramstr, rstno, rststr, rstrs);
}

int Tcio_do_dossier_catalog::upkind(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr,
                                    std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) {
    return call(&Ido_dossier_catalog::upkind, GlobalParamstr, Paramstr, rstno, rststr, rstrs);
}

// LoadParamstr fills the slot the other methods give Paramstr, and the server reads one
// spreadsheet row from it per call.
int Tcio_do_dossier_catalog::LoadExcel(const orvex::Variant& GlobalParamstr, const orvex::Variant& LoadParamstr,
                                       std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) {
    return call(&Ido_dossier_catalog::LoadExcel, GlobalParamstr, LoadParamstr, rstno, rststr, rstrs);
}
