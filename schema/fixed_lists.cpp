/*
 * Brings a database's sm_datadic rows and their sm_datadic_desc values to the declared fixed
 * lists. installFixedLists takes each list in turn: installListRow first makes its sm_datadic row
 * or resets its flag, then each value is inserted unless already held. Each change yields one line
 * of text for the installer, and a second run yields none.
 */
#include "schema/fixed_lists.h"

namespace orvex::schema {
namespace {

const char* const kOpen = "是";

// The list's sm_datadic row made, or its flag set to the declared one; what changed, or "".
std::string installListRow(ado::Connection& connection, const FixedList& list) {
    // A closed list stores "" in canNew and an open one stores kOpen; this same text is what the
    // stored flag is compared with below.
    const std::string flag = list.closed ? "" : kOpen;
    const std::string kind = list.closed ? "封闭" : "开放";
    const Variant name(list.dictionary);
    const auto row = connection.query("select canNew from sm_datadic where name=:H_name", {{"H_name", name}});
    if (row->recordCount() == 0) {
        connection.execute("insert into sm_datadic(name,canNew) values(:H_name,:H_canNew)",
                           {{"H_name", name}, {"H_canNew", Variant(flag)}});
        return "新增" + kind + "列表 " + list.dictionary;
    }
    row->first();
    // The stored flag already matches, so nothing is written and "" tells the caller nothing
    // changed.
    if (row->value(std::size_t{0}).toText() == flag) return {};
    connection.execute("update sm_datadic set canNew=:H_canNew where name=:H_name",
                       {{"H_name", name}, {"H_canNew", Variant(flag)}});
    return "列表 " + list.dictionary + " 改为" + kind + "列表";
}

}  // namespace

const std::vector<FixedList>& fixedLists() {
    static const std::vector<FixedList> lists{
        {"选中标志", {"选中", "未选中"}},
        {"缺省标志", {"缺省", "非缺省"}},
        {"归还状态", {"是", "否"}},
        {"逾期归还", {"是", "否"}},
    };
    return lists;
}

std::vector<std::string> installFixedLists(ado::Connection& connection, const std::vector<FixedList>& lists) {
    std::vector<std::string> changed;
    for (const FixedList& list : lists) {
        // The list's row is settled before its values are added.
        if (std::string row = installListRow(connection, list); !row.empty()) changed.push_back(std::move(row));
        // The unique key (datadictype, name) tells a value already there; its use count stays.
        for (const std::string& value : list.values)
            if (connection.execute("insert into sm_datadic_desc(orderno,datadictype,name) values(0,:H_datadictype,:H_name) "
                                   "on conflict(datadictype,name) do nothing",
                                   {{"H_datadictype", Variant(list.dictionary)}, {"H_name", Variant(value)}}) > 0)
                changed.push_back("列表 " + list.dictionary + " 新增值 " + value);
    }
    return changed;
}

}  // namespace orvex::schema
