/*
 * Reads the file's row by its key through the business object's data object, and only then hands
 * over to the inherited delete, so a lent file is refused before anything is written.
 */
#include "dossier/bfo_do_interior_catalog.h"

#include "dossier/dpo_do_interior_catalog.h"
#include "server/frame/server_error.h"

using orvex::Variant;

Tbfo_do_interior_catalog::Tbfo_do_interior_catalog(orvex::ado::Connection& connection)
    : TEntityBusinessObject(orvex::server::do_interior_catalog_settings(), connection) {}

int Tbfo_do_interior_catalog::Delete(const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno,
                                     std::string& rststr, Variant& rstrs) {
    orvex::server::TEntityDataObject& file = DataObject();
    file.Clear();
    file.SetRid(Variant(rid));
    file.QueryByPK();
    auto found = file.GetRecordset();
    // A row that is gone (count 0) is not refused here, so the inherited delete reports it.
    if (found->recordCount() == 1 && found->value("fstate").toText() == orvex::server::kFileLent)
        throw orvex::server::BusinessError("文件已经被借阅，不能删除！");
    return TEntityBusinessObject::Delete(GlobalParamstr, rid, rstno, rststr, rstrs);
}
