/*
 * Fills in the entity engine's message templates. Each EngineMessage value indexes kTemplates
 * directly. Compile-time checks tie the table's length and order to the enumeration, so a template
 * listed out of place, or a missing one before the last enumerator, stops the build. engineMessage
 * copies the template and replaces each placeholder in turn. An empty argument simply erases its
 * placeholder.
 */
#include "server/frame/engine_messages.h"

#include <iterator>

namespace orvex::server {
namespace {

struct Template {
    EngineMessage key;
    const char* text;
};

// In the order of the enumeration.
constexpr Template kTemplates[] = {
    {EngineMessage::KeyNotAssigned, "在记录[{what}]时必须对[{table}]的主键字段进行赋值!"},
    {EngineMessage::UniqueKeyNotAssigned, "在记录[{what}]时必须对[{table}]的唯一关键字字段进行赋值!"},
    {EngineMessage::ColumnNull, "在记录[{what}]时[{table}]的[{column}]字段不能为空，必须进行赋值!"},
    {EngineMessage::DuplicateKey, "在记录[{what}]时，[{table}]的唯一关键字重复，不可以进行记录的[{what}]!"},
    {EngineMessage::InsertNothing, "[{table}]表的数据新增时，未能新增记录，可能数据库表结构不正确!"},
    {EngineMessage::InsertOrderNone, "在进行[{table}]表的数据新增后的ordno更新时，更新记录不存在，可能被别人删除!"},
    {EngineMessage::InsertOrderMany,
     "在进行[{table}]表的数据新增后的ordno更新时，更新记录有多条，请检查数据库表的唯一关键字约束是否存在!"},
    {EngineMessage::InsertReselectNone, "在进行[{table}]表的数据新增后的记录查询时，查询记录不存在，可能被别人删除!"},
    {EngineMessage::InsertReselectMany,
     "在进行[{table}]表的数据新增后的记录查询时，查询记录有多条，请检查数据库表的唯一关键字约束是否存在!"},
    {EngineMessage::UpdateNone, "按照主键进行[{table}]表的记录更新时，未更新到记录，可能记录已被别人删除!"},
    {EngineMessage::UpdateMany, "按照主键进行[{table}]表的记录更新时，更新到多条记录，请检查数据库的主键约束是否存在!"},
    {EngineMessage::DeleteSelectNone, "在按主键进行[{table}]的记录删除前的记录查询时，查询记录不存在，可能被别人删除!"},
    {EngineMessage::DeleteSelectMany,
     "在按主键进行[{table}]的记录删除前的记录查询时，查询记录有多条，请检查数据库表的主键约束是否存在!"},
    {EngineMessage::DeleteNone, "在按主键进行[{table}]的记录删除时，删除记录不存在，可能被别人删除!"},
    {EngineMessage::DeleteMany, "在按主键进行[{table}]的记录删除时，删除到多条记录，请检查数据库表的主键约束是否存在!"},
    {EngineMessage::LocateNone, "按照主键进行[{table}]的记录定位时，未定位到记录，可能记录已被别人删除!"},
    {EngineMessage::LocateMany, "按照主键进行[{table}]的记录定位时，定位到多条记录，请检查数据库的主键约束是否存在!"},
    {EngineMessage::LocateByKeyNone, "按唯一关键字进行[{table}]的记录定位时，未定位到记录，可能记录已被别人删除!"},
    {EngineMessage::LocateByKeyMany,
     "按唯一关键字进行[{table}]的记录定位时，定位到多条记录，请检查数据库的唯一关键字约束是否存在!"},
    {EngineMessage::ReferenceNotAssigned, "在进行[{table}]的外键约束关联检查时，[{column}]字段必须赋值!"},
    {EngineMessage::ReferenceInUse,
     "[{table}]的[{column}]字段已经使用了您要删除的记录的值,删除[{table}]的相关记录后再删除!"},
    {EngineMessage::ChangedSinceRead,
     "[{table}]的这条记录在您读取之后已被别人修改([{column}])，本次{what}未执行，请重新读取后再{what}!"},
    {EngineMessage::OrderTied, "[{table}]中有记录顺序相同的记录，移动后的顺序无法保存，本次移动未执行!"},
    {EngineMessage::NotInClosedList, "[{table}]的[{column}]字段的值不在列表中，不可以进行记录的[{what}]!"},
    {EngineMessage::OrderPastRange,
     "[{table}]的[{column}]移动后将超出可以保存的范围({what})，本次移动未执行!"},
    {EngineMessage::ReferenceNotLocated, "[{table}]的[{column}]字段的值[{what}]："},
};
// The count is taken from ReferenceNotLocated, so it must stay the last enumerator. A value added
// after it would pass this check without a template.
static_assert(std::size(kTemplates) == static_cast<std::size_t>(EngineMessage::ReferenceNotLocated) + 1,
              "every engine message has its template");

// Each entry's key must equal its index, because engineMessage indexes the array by the key's
// value rather than searching it.
constexpr bool inEnumerationOrder() {
    for (std::size_t i = 0; i < std::size(kTemplates); ++i)
        if (static_cast<std::size_t>(kTemplates[i].key) != i) return false;
    return true;
}
static_assert(inEnumerationOrder(), "the templates are listed in the order of EngineMessage");

// The search resumes after the inserted value, so a value that itself contains the placeholder is
// not replaced again. For example, "{table}" filled with "x{table}" yields "x{table}" and the loop
// ends.
void replaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

}  // namespace

std::string engineMessage(EngineMessage key, const std::string& table, const std::string& what,
                          const std::string& column) {
    // The key's numeric value is the array index, which the static_asserts above keep aligned with
    // the enumeration.
    std::string text = kTemplates[static_cast<std::size_t>(key)].text;
    // The order matters. Later passes scan the whole text, so a table caption containing "{what}"
    // or "{column}" is filled in by them too.
    replaceAll(text, "{table}", table);
    replaceAll(text, "{what}", what);
    replaceAll(text, "{column}", column);
    return text;
}

}  // namespace orvex::server
