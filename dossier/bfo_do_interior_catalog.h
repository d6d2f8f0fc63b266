#pragma once

#include "server/frame/entity_business_object.h"

// The business object of do_interior_catalog: the pattern's, but a file that is lent out cannot
// be deleted, since its open lending would then never be closed. One call, one thread.
class Tbfo_do_interior_catalog final : public orvex::server::TEntityBusinessObject {
public:
    explicit Tbfo_do_interior_catalog(orvex::ado::Connection& connection);

    // Refuses with "文件已经被借阅，不能删除！" while the file's fstate is "已借"; otherwise the
    // pattern's delete (its messages when the row is gone).
    int Delete(const orvex::Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
               orvex::Variant& rstrs) override;
};
