#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "platform/recordset.h"
#include "platform/variant.h"

// What the two database backends (SQLite, PostgreSQL) do alike: keep their prepared statements
// by text, widen text fields to what they hold, and build the detached record set of a result.
// Internal to platform/ado; each object belongs to one session, used by one thread at a time.
namespace orvex::ado {

// A session's prepared statements by their text, at most kCapacity of them: a program runs a
// fixed set of texts, so a full cache means texts built with values, and dropping any one keeps
// the session's memory bounded.
template <class Entry>
class StatementCache {
public:
    static constexpr std::size_t kCapacity = 512;

    // The entry of the text, or nullptr.
    Entry* find(const std::string& sql) {
        auto found = entries_.find(sql);
        return found == entries_.end() ? nullptr : &found->second;
    }
    // Keeps the entry under the text; when the cache is full, first hands one entry to drop
    // (which releases what it holds) and forgets it.
    template <typename Drop>
    Entry& add(const std::string& sql, Entry entry, Drop&& drop) {
        if (entries_.size() >= kCapacity) {
            auto victim = entries_.begin();
            drop(victim->second);
            entries_.erase(victim);
        }
        return entries_.emplace(sql, std::move(entry)).first->second;
    }
    template <typename Visit>
    void forEach(Visit&& visit) {
        for (auto& [text, entry] : entries_) visit(entry);
    }

private:
    std::unordered_map<std::string, Entry> entries_;
};

// Grows a varchar field's defined size to a value's width in GBK bytes: the database may count
// in characters or not hold a column to its declaration, and the record set must never refuse
// what the database holds.
inline void widenTextField(FieldDef& field, std::size_t gbkWidth) {
    if (field.type == AdoType::adVarChar && gbkWidth > static_cast<std::size_t>(field.definedSize))
        field.definedSize = static_cast<std::int32_t>(gbkWidth);
}
inline void widenTextField(FieldDef& field, std::string_view value) {
    widenTextField(field, codepage::gbkLength(value));
}

// The detached record set of a result with the given fields and rows; cell(row, column) gives
// each value. The cursor is on the first row.
template <typename Cell>
std::shared_ptr<Recordset> buildRecordset(std::vector<FieldDef> fields, std::size_t rows, Cell&& cell) {
    const std::size_t columns = fields.size();
    auto recordset = std::make_shared<Recordset>(std::move(fields));
    std::vector<Variant> row(columns);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) row[c] = cell(r, c);
        recordset->appendRow(row);
    }
    recordset->first();
    return recordset;
}

}  // namespace orvex::ado
