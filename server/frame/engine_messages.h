#pragma once

#include <string>

// The texts of the entity engine's messages, kept in one keyed table so that a reviewer compares
// them with one look and every operation says the same thing the same way.
namespace orvex::server {

enum class EngineMessage {
    KeyNotAssigned,           // what: the operation's label
    UniqueKeyNotAssigned,     // what: the operation's label
    ColumnNull,               // what: the operation's label; column: the column's caption
    DuplicateKey,             // what: the operation's label
    InsertNothing,
    InsertOrderNone,
    InsertOrderMany,
    InsertReselectNone,
    InsertReselectMany,
    UpdateNone,
    UpdateMany,
    DeleteSelectNone,
    DeleteSelectMany,
    DeleteNone,
    DeleteMany,
    LocateNone,
    LocateMany,
    LocateByKeyNone,
    LocateByKeyMany,
    ReferenceNotAssigned,     // column: the reference column
    ReferenceInUse,           // column: the reference column
    ChangedSinceRead,         // column: the captions of the columns found changed
    OrderTied,
    NotInClosedList,          // column: the caption of the dictionary column
    OrderPastRange,           // column: the order column's caption; what: the largest order it holds
    ReferenceNotLocated,      // column: the reference column's caption; what: the value sent; the
                              // referenced table's own refusal follows it
};

// The message with "{table}" as "<caption>(<name>)" of the table, "{what}" and "{column}"
// filled in.
std::string engineMessage(EngineMessage key, const std::string& table, const std::string& what = {},
                          const std::string& column = {});

}  // namespace orvex::server
