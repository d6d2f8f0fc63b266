/*
 * Implements the document file operations. Open and getlist empty their outputs and raise
 * BusinessError with kNotProvided. Save overwrites an existing file under the server folder taken
 * from the call's global parameters.
 */
#include "server/reference/blo_sm_document.h"

#include "server/frame/call_frame.h"
#include "server/frame/server_error.h"
#include "server/reference/server_files.h"

using orvex::Variant;

namespace {

const char* const kNotProvided = "请程序员编写代码";

}  // namespace

int blo_sm_document_open(const Variant&, std::int32_t, Variant& DocumentStream, std::int32_t&, std::string& rststr,
                         Variant& rstrs) {
    // The outputs are emptied before the throw, so the caller's variables hold nothing from before
    // the call when the error arrives.
    DocumentStream = Variant();
    rststr.clear();
    rstrs = Variant();
    throw orvex::server::BusinessError(kNotProvided);
}

int blo_sm_document_getlist(const Variant&, Variant& DocumentList, std::int32_t&, std::string& rststr,
                            Variant& rstrs) {
    DocumentList = Variant();
    rststr.clear();
    rstrs = Variant();
    throw orvex::server::BusinessError(kNotProvided);
}

int blo_sm_document_save(const Variant& GlobalParamstr, const std::string& DocumentName, Variant& DocumentStream,
                         std::int32_t&, std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    orvex::server::CallScope call(GlobalParamstr);
    // The same safe folder as the file service: a document is a file the server hands out.
    const orvex::server::ServerFilePath file =
        orvex::server::resolveServerFile(orvex::server::serverFolderText(call.global()), DocumentName);
    orvex::server::replaceServerFile(file, DocumentStream, file.shown + " 文件不存在!", file.shown + " 文件只读!");
    return 1;
}
