#include "schema/fixed_lists.h"

namespace orvex::schema {

const std::vector<FixedList>& fixedLists() {
    static const std::vector<FixedList> lists{
        {"选中标志", {"选中", "未选中"}},
        {"缺省标志", {"缺省", "非缺省"}},
        {"归还状态", {"是", "否"}},
        {"逾期归还", {"是", "否"}},
    };
    return lists;
}

void addFixedListValues(ado::Connection& connection) {
    // The unique key (datadictype, name) tells a value already there; its use count stays.
    for (const FixedList& list : fixedLists())
        for (const std::string& value : list.values)
            connection.execute(
                "insert into sm_datadic_desc(orderno,datadictype,name) values(0,:H_datadictype,:H_name) "
                "on conflict(datadictype,name) do nothing",
                {{"H_datadictype", Variant(list.dictionary)}, {"H_name", Variant(value)}});
}

}  // namespace orvex::schema
