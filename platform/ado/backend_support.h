#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ado/ado_error.h"
#include "platform/ado/client_query.h"
#include "platform/ado/receive_limit.h"
#include "platform/codepage.h"
#include "platform/recordset.h"
#include "platform/variant.h"

// What the two database backends (SQLite, PostgreSQL) do alike: keep their prepared statements
// by text, widen text fields to what they hold, and build the detached record set of a result.
// Internal to platform/ado; each object belongs to one session, used by one thread at a time.
namespace orvex::ado {

// Refuses a text parameter that carries a NUL character: PostgreSQL cannot store one in a text
// and its client library would send the text cut at it, so neither database takes one.
inline void refuseNulInText(std::string_view text) {
    if (text.find('\0') != std::string_view::npos)
        throw AdoError::told("文本中含有空字符(NUL), 不能存入数据库", "22021");
}

// A session's prepared statements by their text, at most kCapacity of them: a program runs a
// fixed set of texts, so a full cache means texts built with values, and dropping any one keeps
// the session's memory bounded.
template <class Entry>
class StatementCache {
public:
    static constexpr std::size_t kCapacity = 512;

    // maxBytes: the most text the cache keeps, counted in the texts' bytes; capacity: the most
    // entries.
    explicit StatementCache(std::size_t maxBytes = SIZE_MAX, std::size_t capacity = kCapacity)
        : maxBytes_(maxBytes), capacity_(capacity) {}

    // The entry of the text, or nullptr.
    Entry* find(const std::string& sql) {
        auto found = entries_.find(sql);
        return found == entries_.end() ? nullptr : &found->second;
    }
    // Keeps the entry under the text; when the cache is full, first hands one entry to drop
    // (which releases what it holds) and forgets it.
    template <typename Drop>
    Entry& add(const std::string& sql, Entry entry, Drop&& drop) {
        while (!entries_.empty() && (entries_.size() >= capacity_ || bytes_ + sql.size() > maxBytes_)) {
            auto victim = entries_.begin();
            drop(victim->second);
            bytes_ -= victim->first.size();
            entries_.erase(victim);
        }
        bytes_ += sql.size();
        return entries_.emplace(sql, std::move(entry)).first->second;
    }
    // Forgets the text's entry, if any, without dropping what it holds.
    void erase(const std::string& sql) {
        if (entries_.erase(sql) != 0) bytes_ -= sql.size();
    }
    template <typename Visit>
    void forEach(Visit&& visit) {
        for (auto& [text, entry] : entries_) visit(entry);
    }

private:
    std::unordered_map<std::string, Entry> entries_;
    std::size_t maxBytes_;
    std::size_t capacity_;
    std::size_t bytes_ = 0;
};

// A client's query text is kept prepared on an SQLite session only up to this length (a
// program's fixed texts are shorter; a longer one is built with values and would not come again),
// and a session keeps at most kClientCacheBytes of such texts. (No client statement may read the
// engine's list of them; PostgreSQL keeps none, see its clientQuery.)
inline constexpr std::size_t kClientTextKept = 16 * 1024;
inline constexpr std::size_t kClientCacheBytes = 1024 * 1024;

// What a client's statement whose rows passed the bounds is told: `what`, then the bounds
// "（至多 N 行、M MB）".
inline std::string tooLargeText(const char* what, const ClientQueryBounds& bounds) {
    return std::string(what) + "（至多 " + std::to_string(bounds.maxRows) + " 行、" +
           std::to_string(bounds.maxBytes >> 20) + " MB）";
}

// The size of a client's rows as they are read, held to the bounds: throws the too-large message
// at the first row or byte beyond them. The rows of a query's answer are counted in the
// process's answer budget as well (see AnswerBudget), from the moment their bytes are about to
// be read off the wire (reserve(), told by the ReceiveLimit that holds the reads) to the cells
// made of them: the larger of the two counts. The rows of a command's selects are dropped as they
// come, so they hold nothing there.
class AnswerSize final : public ReceiveReservation {
public:
    enum class Rows { Answered, Dropped };
    // An answer's wait for room ends at the statement's deadline.
    explicit AnswerSize(Rows rows = Rows::Answered,
                        std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max())
        : kind_(rows), deadline_(deadline) {}

    // Each cell counts its bytes and the fixed cost of holding a value; counted before the cell
    // is built.
    void addCell(std::size_t bytes) {
        bytes_ += bytes + sizeof(Variant);
        // In steps of 64 KB, so that a long answer of small cells does not ask for each; the host
        // counts the rest with the whole answer.
        if (bytes_ > counted_ && bytes_ - counted_ >= kAnswerStep) count(bytes_);
    }
    void endRow(const ClientQueryBounds& bounds) {
        ++rows_;
        if (rows_ > bounds.maxRows || bytes_ > bounds.maxBytes)
            throw AdoError::told(tooLargeText(kind_ == Rows::Answered ? kClientQueryTooLarge : kClientCommandTooLarge, bounds));
    }

    // Bytes about to be read off the wire for the answer: counted before they are read, so that
    // what the process holds of answers never passes its bound while rows are still arriving.
    void reserve(std::size_t bytes) override {
        wire_ += bytes;
        if (wire_ > counted_) count(std::max(wire_, counted_ + kAnswerStep));
    }
    void unused(std::size_t bytes) override { wire_ -= std::min(wire_, bytes); }

private:
    static constexpr std::size_t kAnswerStep = 64 * 1024;
    // Counts the answer as `total` bytes in the process's budget (throwing when there is no room).
    void count(std::size_t total) {
        if (kind_ != Rows::Answered) return;
        AnswerBudget::take(total - counted_, deadline_);
        counted_ = total;
    }
    Rows kind_;
    std::chrono::steady_clock::time_point deadline_;
    std::size_t rows_ = 0;
    std::size_t bytes_ = 0;
    std::size_t wire_ = 0;     // bytes reserved off the wire and not given back
    std::size_t counted_ = 0;  // taken from the process's answer budget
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

// The detached record set of an answer's fields and the cells of its rows, taken over. The
// cursor is on the first row.
inline std::shared_ptr<Recordset> buildRecordset(std::vector<FieldDef> fields, Recordset::Cells&& cells) {
    auto recordset = std::make_shared<Recordset>(std::move(fields));
    recordset->appendRows(std::move(cells));
    recordset->first();
    return recordset;
}

// As above for a result with the given fields and rows; cell(row, column) gives each value.
template <typename Cell>
std::shared_ptr<Recordset> buildRecordset(std::vector<FieldDef> fields, std::size_t rows, Cell&& cell) {
    const std::size_t columns = fields.size();
    Recordset::Cells cells;
    cells.reserve(rows * columns);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c) cells.push_back(cell(r, c));
    return buildRecordset(std::move(fields), std::move(cells));
}

}  // namespace orvex::ado
