/*
 * Serves whole files of the server's folder to a caller. Open and save resolve the name through
 * fileOfCall, which opens the call's scope from GlobalParamstr before the path is worked out, and
 * then hand the resolved path and ready-made error texts to the server_files helpers. Getlist
 * fills a one-column record set from the names that listServerFiles answers. Each entry point
 * clears rststr and rstrs first, so a thrown error leaves them empty; new only throws.
 */
#include "server/reference/blo_sm_file.h"

#include <memory>

#include "platform/recordset.h"
#include "server/frame/call_frame.h"
#include "server/frame/server_error.h"
#include "server/reference/server_files.h"

using orvex::Variant;
using orvex::server::CallScope;

namespace {

// Message of the business error that blo_sm_file_new throws.
const char* const kNotProvided = "请程序员编写代码";

// Both texts quote file.shown, the path as resolved, not the caller's bare FileName.
std::string notFound(const std::string& path) { return "文件 \"" + path + "\" 不存在!"; }
std::string readOnly(const std::string& path) { return "文件 \"" + path + "\" 只读!"; }

// The file the name gives in the server's own folder; the call's session checked first.
orvex::server::ServerFilePath fileOfCall(const Variant& GlobalParamstr, const std::string& FileName) {
    // The scope is built first because it checks the session, and resolveServerFile needs the
    // call's global settings to find the server folder.
    CallScope call(GlobalParamstr);
    return orvex::server::resolveServerFile(orvex::server::serverFolderText(call.global()), FileName);
}

}  // namespace

int blo_sm_file_open(const Variant& GlobalParamstr, const std::string& FileName, std::int32_t&, std::string& rststr,
                     Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    const orvex::server::ServerFilePath file = fileOfCall(GlobalParamstr, FileName);
    // The not-found text is built before the read and passed in, and the read's result replaces
    // the empty Variant set above.
    rstrs = orvex::server::readServerFile(file, notFound(file.shown));
    return 1;
}

int blo_sm_file_save(const Variant& GlobalParamstr, const std::string& FileName, Variant& FileStream, std::int32_t&,
                     std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    const orvex::server::ServerFilePath file = fileOfCall(GlobalParamstr, FileName);
    // Nothing here assigns FileStream or rstrs, so a successful save answers an empty rstrs.
    orvex::server::replaceServerFile(file, FileStream, notFound(file.shown), readOnly(file.shown));
    return 1;
}

int blo_sm_file_new(const Variant&, const std::string&, std::int32_t&, std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    throw orvex::server::BusinessError(kNotProvided);
}

int blo_sm_file_getlist(const Variant& GlobalParamstr, const std::string& ExtraFilePath, std::int32_t&,
                        std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    CallScope call(GlobalParamstr);
    // The column is fixed as nullable text of 255, so the set has the same shape whether or not
    // any name matches.
    auto list = std::make_shared<orvex::Recordset>(std::vector<orvex::FieldDef>{
        {.name = "FileName", .type = orvex::AdoType::adVarChar, .definedSize = 255, .nullable = true}});
    for (const std::string& name :
         orvex::server::listServerFiles(orvex::server::serverFolderText(call.global()), ExtraFilePath))
        list->appendRow({Variant(name)});
    // Positioning happens only when a row exists; an empty set goes back as it is.
    if (list->recordCount() > 0) list->first();
    rstrs = Variant(list);
    return 1;
}
