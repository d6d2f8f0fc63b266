/*
 * Fetches the file's bytes through OpenServerFile and writes them into Stream with
 * VarArrayToStream. A failed fetch returns false before Stream is touched.
 */
#include "client/calls/ufo_openserverfiletostream.h"

#include "client/calls/ufo_ovdbgrid.h"
#include "shared/utl_public.h"

bool OpenServerFileToStream(const orvex::Variant& GlobalParamstr, const std::string& FileName,
                            orvex::MemoryStream& Stream) {
    orvex::Variant bytes;
    if (!OpenServerFile(GlobalParamstr, FileName, bytes)) return false;
    utl_public::VarArrayToStream(bytes, Stream);
    return true;
}
