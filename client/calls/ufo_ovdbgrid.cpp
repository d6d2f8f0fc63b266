/*
 * Each routine makes one grid call. It builds a Tcio_sm_file or Tcio_sm_sql on the host that
 * serverHostOf names, makes one Open, Save or Query, and drops the object. OpenServerFile empties
 * Data first and fills it only on success. TryServerQuery hands its failure string to QueryUnshown
 * in the rststr slot.
 */
#include "client/calls/ufo_ovdbgrid.h"

#include <cstdint>

#include "client/calls/cio_sm_file.h"
#include "client/calls/cio_sm_sql.h"
#include "client/calls/server_routines.h"

using orvex::Variant;

bool OpenServerFile(const Variant& GlobalParamstr, const std::string& FileName, Variant& Data) {
    Data = Variant();
    Tcio_sm_file file(orvex::client::serverHostOf(GlobalParamstr));
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rstrs;
    if (file.Open(GlobalParamstr, FileName, rstno, rststr, rstrs) != 1) return false;
    Data = rstrs;
    return true;
}

bool SaveServerFile(const Variant& GlobalParamstr, const std::string& FileName, const Variant& Data) {
    Tcio_sm_file file(orvex::client::serverHostOf(GlobalParamstr));
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rstrs;
    // Save receives this local variant, not the caller's const Data.
    Variant stream = Data;
    return file.Save(GlobalParamstr, FileName, stream, rstno, rststr, rstrs) == 1;
}

bool RunServerQuery(const Variant& GlobalParamstr, const std::string& SqlText, Variant& Records) {
    Records = Variant();
    Tcio_sm_sql sql(orvex::client::serverHostOf(GlobalParamstr));
    std::int32_t rstno = 0;
    std::string rststr;
    // Records is passed as rstrs itself, so the rows land there with no copy step.
    return sql.Query(GlobalParamstr, SqlText, rstno, rststr, Records) == 1;
}

bool TryServerQuery(const Variant& GlobalParamstr, const std::string& SqlText, Variant& Records, std::string& failure) {
    Records = Variant();
    Tcio_sm_sql sql(orvex::client::serverHostOf(GlobalParamstr));
    std::int32_t rstno = 0;
    // failure takes the rststr slot, so the server's text lands in it when the answer is 0.
    return sql.QueryUnshown(GlobalParamstr, SqlText, rstno, failure, Records) == 1;
}
