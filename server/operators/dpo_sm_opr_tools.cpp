/*
 * Declares and registers the settings of sm_opr_tools, together with a chooser that picks which of
 * two settings a search runs with. The full settings search caption and both coordinates, while a
 * static copy searches caption alone. sm_opr_tools_search_settings returns the full settings only
 * when the search text parses as a whole 32-bit number.
 */
#include "server/operators/dpo_sm_opr_tools.h"

#include <charconv>
#include <cstdint>

#include "server/frame/table_registry.h"

namespace orvex::server {
namespace {

// True only when the whole text is a decimal int32. "12" and "-5" pass; "", "+5", " 5", "12a" and
// "3000000000" fail, the last because it is out of range.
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
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "opr", .caption = "操作员", .kind = ColumnKind::Integer, .defaulted = false,
             .references = {.table = "sm_opr", .onDelete = DeleteRule::Cascade, .position = 2}},
            {.name = "caption", .caption = "桌面标题"},
            {.name = "cmdline", .caption = "命令行"},
            {.name = "coordx", .caption = "坐标X", .kind = ColumnKind::Integer},
            {.name = "coordy", .caption = "坐标Y", .kind = ColumnKind::Integer},
            {.name = "remark", .caption = "备注"},
        };
        // Caption is unique per operator, as it is for the desktop icons.
        t.uniqueKey = {"opr", "caption"};
        t.queryColumns = {{"rid", QueryOperator::Equal},
                          {"opr", QueryOperator::Equal},
                          {"caption", QueryOperator::Contains},
                          {"coordx", QueryOperator::Equal},
                          {"coordy", QueryOperator::Equal}};
        t.searchColumns = {{"caption", true}, {"coordx", false}, {"coordy", false}};
        t.displayOrder = true;
        t.orderGroup = {"opr"};
        // A tool runs a command line on the operator's computer: only the super user sets them.
        t.superUserWrites = true;
        t.searchSettings = sm_opr_tools_search_settings;
        return t;
    }();
    return settings;
}

// byTitle copies the full settings on first use and differs only in searchColumns, so any other
// setting added to the full settings carries over to it. For example, "7" gets the full settings
// and "ab" gets byTitle.
const TableSettings& sm_opr_tools_search_settings(const std::string& SearchValue) {
    static const TableSettings byTitle = [] {
        TableSettings t = sm_opr_tools_settings();
        t.searchColumns = {{"caption", true}};
        return t;
    }();
    return wholeNumber(SearchValue) ? sm_opr_tools_settings() : byTitle;
}

ORVEX_REGISTER_TABLE(sm_opr_tools_settings)

}  // namespace orvex::server
