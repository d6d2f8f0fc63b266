/*
 * Declares and registers the settings of sm_pgm, the catalogue that desktop icons and subsystem
 * bindings reference by pgmid. The subsystem query reads its jobname.
 */
#include "server/operators/dpo_sm_pgm.h"

#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& sm_pgm_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_pgm";
        t.caption = "功能程序";
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "gbname", .caption = "中文名称"},
            {.name = "jobname", .caption = "功能名称"},
            {.name = "code", .caption = "查询码"},
            {.name = "dllname", .caption = "程序文件"},
            {.name = "relpath", .caption = "相对路径"},
            {.name = "version", .caption = "版本"},
            {.name = "descr", .caption = "程序描述"},
        };
        // jobname alone is the unique key, so two programs can share a Chinese name or a program
        // file but not a function name.
        t.uniqueKey = {"jobname"};
        // code matches by prefix, so "ab" finds "abc" but not "xab". The other text columns match
        // anywhere in the value, and rid matches by equality.
        t.queryColumns = {{"rid", QueryOperator::Equal},        {"gbname", QueryOperator::Contains},
                          {"jobname", QueryOperator::Contains}, {"code", QueryOperator::Prefix},
                          {"dllname", QueryOperator::Contains}, {"relpath", QueryOperator::Contains},
                          {"version", QueryOperator::Contains}};
        t.searchColumns = {{"gbname", true},  {"jobname", true}, {"code", true},
                           {"dllname", true}, {"relpath", true}, {"version", true}};
        t.displayOrder = true;
        t.superUserWrites = true;
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_pgm_settings)

}  // namespace orvex::server
