#include "server/operators/dpo_sm_opr_tools.h"

#include <charconv>
#include <cstdint>

#include "server/operators/dpo_sm_opr.h"

namespace orvex::server {
namespace {

bool wholeNumber(const std::string& text) {
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

}  // namespace

const TableSettings& sm_opr_tools_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_opr_tools";
        t.caption = "操作员常用工具";
        // The reference has no default: a tool names its operator or is refused.
        t.columns = {
            {"rid", "", ColumnKind::Integer, false, false},
            {"orderno", "记录顺序", ColumnKind::Integer},
            {"opr", "操作员", ColumnKind::Integer, true, false},
            {"caption", "桌面标题", ColumnKind::Text},
            {"cmdline", "命令行", ColumnKind::Text},
            {"coordx", "坐标X", ColumnKind::Integer},
            {"coordy", "坐标Y", ColumnKind::Integer},
            {"remark", "备注", ColumnKind::Text},
        };
        t.uniqueKey = {"opr", "caption"};
        t.queryColumns = {{"rid", QueryOperator::Equal},
                          {"opr", QueryOperator::Equal},
                          {"caption", QueryOperator::Contains},
                          {"coordx", QueryOperator::Equal},
                          {"coordy", QueryOperator::Equal}};
        t.searchColumns = {{"caption", true}, {"coordx", false}, {"coordy", false}};
        t.displayOrder = true;
        t.referenceColumns = {"opr"};
        // Named by accessor: the operators' delete names this table in turn.
        t.referencedRows = {{"opr", sm_opr_settings}};
        // A tool runs a command line on the operator's computer: only the super user sets them.
        t.superUserWrites = true;
        return t;
    }();
    return settings;
}

const TableSettings& sm_opr_tools_search_settings(const std::string& SearchValue) {
    static const TableSettings byTitle = [] {
        TableSettings t = sm_opr_tools_settings();
        t.searchColumns = {{"caption", true}};
        return t;
    }();
    return wholeNumber(SearchValue) ? sm_opr_tools_settings() : byTitle;
}

}  // namespace orvex::server
