/*
 * Fetches every entry of one glossary, named as a plain string, through Ism_glossary::GetAllItems
 * and the base's call helper.
 */
#include "client/calls/cio_sm_glossary.h"

Tcio_sm_glossary::Tcio_sm_glossary(const std::string& host) : ClientObject(host) {}

int Tcio_sm_glossary::GetAllItems(const orvex::Variant& GlobalParamstr, const std::string& GlossaryName,
                                  std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) {
    return call(&Ism_glossary::GetAllItems, GlobalParamstr, GlossaryName, rstno, rststr, rstrs);
}
