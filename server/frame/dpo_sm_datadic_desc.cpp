#include "server/frame/dpo_sm_datadic_desc.h"

namespace orvex::server {

const TableSettings& sm_datadic_desc_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_datadic_desc";
        t.caption = "数据字典说明";
        t.columns = {
            {"rid", "", ColumnKind::Integer, false, false},
            {"orderno", "使用次序", ColumnKind::Integer},
            {"datadictype", "字典名称", ColumnKind::Text},
            {"name", "字典内容", ColumnKind::Text},
        };
        t.uniqueKey = {"datadictype", "name"};
        t.queryColumns = {{"rid", QueryOperator::Equal},
                          {"datadictype", QueryOperator::Equal},
                          {"name", QueryOperator::Contains}};
        t.searchColumns = {{"datadictype", false}, {"name", true}};
        t.displayOrder = false;
        t.defaultFilter = {"datadictype"};
        return t;
    }();
    return settings;
}

}  // namespace orvex::server
