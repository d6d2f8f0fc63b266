/*
 * Reads and writes server-side files by relative name through Ism_file's Open and Save, both via
 * the base's call helper.
 */
#include "client/calls/cio_sm_file.h"

Tcio_sm_file::Tcio_sm_file(const std::string& host) : ClientObject(host) {}

int Tcio_sm_file::Open(const orvex::Variant& GlobalParamstr, const std::string& FileName, std::int32_t& rstno,
                       std::string& rststr, orvex::Variant& rstrs) {
    return call(&Ism_file::Open, GlobalParamstr, FileName, rstno, rststr, rstrs);
}

// FileStream is passed by non-const reference, so after the call it holds whatever the server
// leaves in it.
int Tcio_sm_file::Save(const orvex::Variant& GlobalParamstr, const std::string& FileName, orvex::Variant& FileStream,
                       std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) {
    return call(&Ism_file::Save, GlobalParamstr, FileName, FileStream, rstno, rststr, rstrs);
}
