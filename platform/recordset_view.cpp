/*
 * Keeps a client-side view over a Recordset it owns. order_ maps view rows to stored rows. It is
 * rebuilt from storage order by handing it to the filter and then sorting it. marks_ gives each
 * stored row a bookmark that rises with storage order, and a bookmark is never reused because
 * nextMark_ only grows. Navigation moves current_ over order_. Edits reach data_ after
 * rowsChanged() drops the packed columns that filters read, and row insertions and deletions patch
 * marks_ and order_ in step with the stored rows. Setting a sort, filter or text order parses
 * first and rebuilds last, restoring the current row by its bookmark.
 */
#include "platform/recordset_view.h"

#include <algorithm>
#include <cctype>
#include <numeric>

#include "platform/codepage.h"

namespace orvex {
namespace {

// Strips leading and trailing bytes that std::isspace accepts; the cast to unsigned char keeps
// bytes above 0x7F from reaching isspace as negative values.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Null and Empty count alike: both rank first in sorts, and both are what sortByRanks packs as 0.
bool isNullish(const Variant& v) { return v.isNull() || v.isEmpty(); }

// Where a cell's kind stands in the database's own order: nulls, numbers, texts, bytes.
int kindRank(const Variant& v) {
    if (isNullish(v)) return 0;
    if (v.isText()) return 2;
    if (v.isByteArray()) return 3;
    // Every other kind, dates and booleans included, ranks with the numbers.
    return 1;
}

// A three-way result built from operator< both ways: 2 against 5 gives -1, 5 against 5 gives 0. A
// double NaN gives 0 against anything.
template <class T>
int compareValues(const T& x, const T& y) {
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Orders two cells of one field: nulls first, then numbers, texts byte by byte, byte arrays byte by
// byte; a field of several kinds (adVariant) holds any of them.
int compareCells(const Variant& a, const Variant& b) {
    // Cells of different kinds are decided by rank alone: a Null against the number 5 is rank 0
    // against rank 1, so the result is -1 and the Null sorts first.
    const int ranks = compareValues(kindRank(a), kindRank(b));
    if (ranks != 0) return ranks;
    switch (kindRank(a)) {
        case 0: return 0;
        case 2: return compareValues(a.text(), b.text());
        case 3: return compareValues(a.bytes(), b.bytes());
        default: break;
    }
    // Two integers compare exactly unless either is UInt64. Those, mixed booleans and all other
    // number pairs fall through to doubles.
    if (a.isInteger() && b.isInteger() && a.type() != VarType::UInt64 && b.type() != VarType::UInt64)
        return compareValues(a.integer(), b.integer());
    if (a.type() == VarType::Boolean && b.type() == VarType::Boolean) return compareValues(a.boolean(), b.boolean());
    // A Date compares by its day count, so dates and numbers share one scale. For example, the
    // integer 3 against the double 2.5 becomes 3.0 against 2.5 and gives 1.
    const double x = a.type() == VarType::Date ? a.dateTime().days : a.toDouble();
    const double y = b.type() == VarType::Date ? b.dateTime().days : b.toDouble();
    return compareValues(x, y);
}

}  // namespace

RecordsetView::RecordsetView(std::vector<FieldDef> fields) : data_(std::move(fields)) {}

// rowsChanged() runs first, so packed columns built from the old rows are never read again.
void RecordsetView::reset(std::vector<FieldDef> fields) {
    rowsChanged();
    data_.reopen(std::move(fields));
    // marks_ is cleared but nextMark_ keeps counting, so a bookmark kept from the old rows never
    // names a new row.
    marks_.clear();
    order_.clear();
    current_ = 0;
    // The kept sort and filter texts are parsed again against the new fields. One that no longer
    // fits is dropped instead of thrown. order_ needs no rebuild because the set is empty.
    try {
        sortKeys_ = parseSort(sort_);
    } catch (const RecordsetError&) {
        sort_.clear();
        sortKeys_.clear();
    }
    try {
        filter_ = std::make_unique<RecordFilter>(filterText_, data_.fields());
    } catch (const RecordsetError&) {
        filterText_.clear();
        filter_.reset();
    }
}

void RecordsetView::close() {
    rowsChanged();
    data_.close();
    marks_.clear();
    order_.clear();
    current_ = 0;
}

bool RecordsetView::setRecNo(std::size_t number) {
    // number counts from 1, so 1 selects order_[0]. A 0 or a number past the count leaves current_
    // where it was.
    if (number < 1 || number > order_.size()) return false;
    current_ = number - 1;
    return true;
}

bool RecordsetView::next() {
    // On an empty view 1 >= 0 holds, so next() returns false without moving.
    if (current_ + 1 >= order_.size()) return false;
    ++current_;
    return true;
}

bool RecordsetView::prior() {
    if (current_ == 0 || order_.empty()) return false;
    --current_;
    return true;
}

std::optional<std::size_t> RecordsetView::viewRowOf(Bookmark mark) const {
    // Marks rise in storage order, so the stored row is found by halving; the view row by a scan.
    const auto it = std::lower_bound(marks_.begin(), marks_.end(), mark);
    // Bookmark 0 names no row. The mark of a deleted row is gone from marks_, so lower_bound lands
    // on another mark and the equality test rejects it.
    if (mark == 0 || it == marks_.end() || *it != mark) return std::nullopt;
    // The mark's index in marks_ is its stored row, since marks_ holds one entry per stored row. A
    // stored row that the filter left out of order_ gives nullopt.
    const auto stored = static_cast<std::uint32_t>(it - marks_.begin());
    const auto at = std::find(order_.begin(), order_.end(), stored);
    if (at == order_.end()) return std::nullopt;
    return static_cast<std::size_t>(at - order_.begin());
}

bool RecordsetView::gotoBookmark(Bookmark mark) {
    const auto row = viewRowOf(mark);
    if (!row) return false;
    current_ = *row;
    return true;
}

// Splits on commas, trims each item and reads an optional last word. For example, "name ASC ,code
// DESC " gives name ascending, then code descending. A blank text gives no keys, while an empty
// item, such as one after a trailing comma, throws. Nothing is changed here, so a throw leaves the
// view as it was.
std::vector<RecordsetView::SortKey> RecordsetView::parseSort(std::string_view text) const {
    std::vector<SortKey> keys;
    const auto fail = [&](const std::string& why) {
        throw RecordsetError("The sort \"" + std::string(text) + "\" cannot be used: " + why);
    };
    if (trimmed(text).empty()) return keys;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        std::string_view item = trimmed(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        if (item.empty()) fail("an item is empty");
        bool descending = false;
        // When an item holds a blank, its last word must be ASC or DESC in any case. So a field
        // name containing a blank parses only when a direction follows it.
        const std::size_t blank = item.find_last_of(" \t");
        if (blank != std::string_view::npos) {
            const std::string_view word = item.substr(blank + 1);
            if (codepage::equalsIgnoreCase(word, "DESC")) descending = true;
            else if (!codepage::equalsIgnoreCase(word, "ASC")) fail("\"" + std::string(word) + "\" is neither ASC nor DESC");
            item = trimmed(item.substr(0, blank));
        }
        // Square brackets around a name are dropped, so "[code]" looks up code; "[]" is kept as it
        // stands.
        if (item.size() > 2 && item.front() == '[' && item.back() == ']') item = item.substr(1, item.size() - 2);
        const int field = data_.findField(item);
        if (field < 0) fail("there is no field \"" + std::string(item) + "\"");
        keys.push_back({static_cast<std::size_t>(field), descending});
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return keys;
}

// Parsing comes before any member changes, so a bad text throws with sort_, sortKeys_ and order_
// untouched. rebuild() then keeps the current row by its bookmark.
void RecordsetView::setSort(std::string_view text) {
    auto keys = parseSort(text);
    sort_ = std::string(text);
    sortKeys_ = std::move(keys);
    rebuild();
}

// The filter is built before filterText_ and filter_ change, so a bad text throws and leaves the
// old filter in force.
void RecordsetView::setFilter(std::string_view text) {
    auto parsed = std::make_unique<RecordFilter>(text, data_.fields());
    filterText_ = std::string(text);
    filter_ = std::move(parsed);
    rebuild();
}

// The view is rebuilt even when the flag does not change.
void RecordsetView::setFiltered(bool on) {
    filtered_ = on;
    rebuild();
}

// bookmark() is read before order_ is replaced, because it looks through the old order_.
void RecordsetView::rebuild() { rebuildKeeping(bookmark()); }

void RecordsetView::rebuildKeeping(Bookmark keep) {
    const std::size_t count = data_.recordCount();
    order_.resize(count);
    // Every stored row in storage order (0, 1, 2, ...). The filter then chooses among these rows,
    // and the lambdas build a packed column only for a field it asks for, kept until
    // rowsChanged().
    std::iota(order_.begin(), order_.end(), std::uint32_t{0});
    if (filtered_ && filter_ && !filter_->acceptsAll())
        filter_->select(
            data_, order_, [this](std::size_t field) { return packedTexts(field); },
            [this](std::size_t field) { return packedNumbers(field); });

    // A text order set by setTextOrder takes over every sort that has keys.
    if (textRanks_ && !sortKeys_.empty()) {
        sortByRanks();
    } else if (sortKeys_.size() == 1 && isTextType(data_.fields()[sortKeys_[0].field].type)) {
        // One text key, the common case of a title click: sort (key, row) pairs so that the
        // comparisons read contiguous memory instead of chasing rows.
        const std::size_t field = sortKeys_[0].field;
        const bool descending = sortKeys_[0].descending;
        struct Entry {
            std::string_view key;
            bool null;
            std::uint32_t row;
        };
        std::vector<Entry> entries;
        entries.reserve(order_.size());
        // Each Entry holds a view into the cell's text in data_, which the sort does not change.
        for (std::uint32_t row : order_) {
            const Variant& v = data_.cell(row, field);
            entries.push_back(v.isText() ? Entry{v.text(), false, row} : Entry{{}, true, row});
        }
        // Any cell that is not a text counts as null here and sorts before every text. Texts
        // compare byte by byte, as std::string_view does.
        const auto less = [](const Entry& a, const Entry& b) {
            if (a.null || b.null) return a.null && !b.null;
            return a.key < b.key;
        };
        // Descending swaps the arguments of less, so nulls go last, and stable_sort still keeps
        // equal keys in their storage order.
        if (descending)
            std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) { return less(b, a); });
        else
            std::stable_sort(entries.begin(), entries.end(), less);
        for (std::size_t i = 0; i < entries.size(); ++i) order_[i] = entries[i].row;
    } else if (!sortKeys_.empty()) {
        // Keys are tried in turn and the first that tells two rows apart decides. Rows equal on
        // every key keep their storage order.
        std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
            for (const SortKey& key : sortKeys_) {
                const int c = compareCells(data_.cell(a, key.field), data_.cell(b, key.field));
                if (c != 0) return key.descending ? c > 0 : c < 0;
            }
            return false;
        });
    }
    current_ = 0;
    // The first row is current unless the kept bookmark's row is still in the view.
    if (keep != 0) gotoBookmark(keep);
}

void RecordsetView::setTextOrder(TextRanks ranks) {
    textRanks_ = std::move(ranks);
    // An empty function turns ranking off. The view is resorted only when a sort is set.
    if (!sortKeys_.empty()) rebuild();
}

void RecordsetView::sortByRanks() {
    // Each text key's cells ranked once by the text order, so that the sort compares numbers.
    // Where every cell of a key is a text or empty, the key becomes one number per row (0 for
    // empty cells, which come first, then the texts' ranks from 1): the sort then reads a packed
    // array instead of the rows' cells.
    std::vector<std::vector<std::uint32_t>> ranks(sortKeys_.size());
    std::vector<std::vector<std::uint32_t>> dense(sortKeys_.size());
    for (std::size_t k = 0; k < sortKeys_.size(); ++k) {
        const std::size_t field = sortKeys_[k].field;
        // texts marks a key with at least one text cell; onlyTexts marks one whose cells are all
        // texts or nullish.
        bool texts = false, onlyTexts = true;
        std::vector<std::string_view> values;
        values.reserve(order_.size());
        for (std::uint32_t row : order_) {
            const Variant& v = data_.cell(row, field);
            texts = texts || v.isText();
            onlyTexts = onlyTexts && (v.isText() || isNullish(v));
            // values lines up with order_: values[i] is the text of stored row order_[i], or an
            // empty view when that cell holds no text.
            values.push_back(v.isText() ? std::string_view(v.text()) : std::string_view());
        }
        if (!texts) continue;
        // The ranks come back by position in values. A result of another length is ignored, and
        // that key falls back to compareCells.
        const std::vector<std::uint32_t> ranked = textRanks_(values);
        if (ranked.size() != values.size()) continue;
        if (onlyTexts) {
            // dense and ranks are indexed by stored row and sized to the whole set, so the
            // comparator can index them by the row numbers it is given. Rows the filter left out
            // keep 0 and are never read.
            dense[k].assign(data_.recordCount(), 0);
            for (std::size_t i = 0; i < order_.size(); ++i)
                if (data_.cell(order_[i], field).isText()) dense[k][order_[i]] = ranked[i] + 1;
            continue;
        }
        // A key that mixes texts with other kinds keeps raw ranks, used only when both cells
        // compared are texts.
        ranks[k].assign(data_.recordCount(), 0);
        for (std::size_t i = 0; i < order_.size(); ++i) ranks[k][order_[i]] = ranked[i];
    }
    std::uint32_t highest = 0;
    if (sortKeys_.size() == 1 && !dense[0].empty())
        for (std::uint32_t row : order_) highest = std::max(highest, dense[0][row]);
    // The counting sort is used only when the highest dense rank is at most twice the row count
    // plus 16, which keeps the slot array about as long as the rows. With 3 rows the limit is 22.
    if (sortKeys_.size() == 1 && !dense[0].empty() && highest <= 2 * order_.size() + 16) {
        // One key of small whole numbers (ranks are about as many as the rows): a counting sort,
        // stable as the sort below is, in one pass over the rows.
        const std::vector<std::uint32_t>& key = dense[0];
        const bool descending = sortKeys_[0].descending;
        const std::size_t top = highest;
        // Ascending, a row goes to slot key[row]; descending, to top - key[row], which sends empty
        // cells (key 0) to the last slot.
        const auto slot = [&](std::uint32_t row) { return descending ? top - key[row] : key[row]; };
        std::vector<std::uint32_t> start(top + 2, 0);
        // start[s + 1] counts the rows in slot s, and the running sum turns it into the first
        // position of slot s. For rows 0, 1, 2 with keys 2, 0, 2, the counts are 0,1,0,2 and the
        // starts 0,1,1,3. The placing loop then yields rows 1, 0, 2.
        for (std::uint32_t row : order_) ++start[slot(row) + 1];
        for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
        std::vector<std::uint32_t> sorted(order_.size());
        for (std::uint32_t row : order_) sorted[start[slot(row)]++] = row;
        order_ = std::move(sorted);
        return;
    }
    std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (std::size_t k = 0; k < sortKeys_.size(); ++k) {
            const SortKey& key = sortKeys_[k];
            int c = 0;
            if (!dense[k].empty()) {
                c = dense[k][a] < dense[k][b] ? -1 : (dense[k][a] > dense[k][b] ? 1 : 0);
            } else {
                const Variant& x = data_.cell(a, key.field);
                const Variant& y = data_.cell(b, key.field);
                if (!ranks[k].empty() && x.isText() && y.isText())
                    c = ranks[k][a] < ranks[k][b] ? -1 : (ranks[k][a] > ranks[k][b] ? 1 : 0);
                else
                    c = compareCells(x, y);
            }
            if (c != 0) return key.descending ? c > 0 : c < 0;
        }
        return false;
    });
}

const RecordFilter::TextColumn* RecordsetView::packedTexts(std::size_t field) const {
    // The vector is sized anew when the field count differs, including after rowsChanged() emptied
    // it. A column is built on the first request for its field and then reused.
    if (packed_.size() != data_.fieldCount()) packed_.resize(data_.fieldCount());
    if (!packed_[field]) packed_[field] = RecordFilter::TextColumn::build(data_, field);
    return packed_[field].get();
}

const RecordFilter::NumberColumn* RecordsetView::packedNumbers(std::size_t field) const {
    if (numbers_.size() != data_.fieldCount()) numbers_.resize(data_.fieldCount());
    PackedNumbers& packed = numbers_[field];
    // tried records the attempt even when build returns null, so a field that cannot be packed is
    // not scanned again until rowsChanged() clears the cache.
    if (!packed.tried) {
        packed.column = RecordFilter::NumberColumn::build(data_, field);
        packed.tried = true;
    }
    return packed.column.get();
}

const Variant& RecordsetView::value(std::size_t field) const {
    // The static Null gives a reference that stays valid when the view has no rows.
    static const Variant kNull = Variant::null();
    if (order_.empty()) return kNull;
    return data_.cell(order_[current_], field);
}

void RecordsetView::setValue(std::size_t field, const Variant& value) {
    // rowsChanged() runs before the check, so the packed columns are dropped even when this
    // throws. The row keeps its place in order_ whatever the new value until the next rebuild.
    rowsChanged();
    if (order_.empty()) throw RecordsetError("There is no current record to change.");
    data_.moveTo(order_[current_]);
    data_.setValue(field, value);
    data_.post();
}

void RecordsetView::appendRow(std::vector<Variant>&& values) {
    rowsChanged();
    // After the append the new row's stored index is recordCount() - 1. Its mark comes from
    // nextMark_, so marks_ keeps rising in storage order.
    data_.appendRow(std::move(values));
    marks_.push_back(nextMark_++);
    order_.push_back(static_cast<std::uint32_t>(data_.recordCount() - 1));
    current_ = order_.size() - 1;
}

void RecordsetView::appendRowsFrom(const Recordset& source,
                                   const std::vector<std::pair<std::size_t, std::size_t>>& mapping,
                                   const std::vector<std::pair<std::size_t, Variant>>& constants) {
    rowsChanged();
    const std::size_t before = data_.recordCount();
    // appendedFrom also runs when the append throws, so rows stored before the failure still get
    // marks and view rows, and marks_ keeps one entry per stored row.
    try {
        data_.appendRowsFrom(source, mapping, constants);
    } catch (...) {
        appendedFrom(before);
        throw;
    }
    appendedFrom(before);
}

void RecordsetView::appendedFrom(std::size_t before) {
    // With before 10, three rows added and nextMark_ 21, the new marks are 21, 22 and 23. Stored
    // rows 10, 11 and 12 join the end of order_, and nextMark_ becomes 24.
    const std::size_t added = data_.recordCount() - before;
    const std::size_t marksAt = marks_.size(), orderAt = order_.size();
    marks_.resize(marksAt + added);
    std::iota(marks_.begin() + static_cast<std::ptrdiff_t>(marksAt), marks_.end(), nextMark_);
    nextMark_ += added;
    order_.resize(orderAt + added);
    std::iota(order_.begin() + static_cast<std::ptrdiff_t>(orderAt), order_.end(), static_cast<std::uint32_t>(before));
    // The last view row becomes current; it is the last new row whenever any were added.
    if (!order_.empty()) current_ = order_.size() - 1;
}

void RecordsetView::deleteCurrent() {
    rowsChanged();
    if (order_.empty()) throw RecordsetError("There is no current record to delete.");
    // marks_ is indexed by stored row, so the deleted row's mark is erased at that index. Every
    // later stored row moves down by one, and the loop below mirrors that in order_.
    const std::uint32_t stored = order_[current_];
    data_.moveTo(stored);
    data_.deleteRow();
    marks_.erase(marks_.begin() + stored);
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(current_));
    for (auto& row : order_)
        if (row > stored) --row;
    // current_ keeps its index, which now holds the following row. With 5 rows and current_ 4, the
    // view shrinks to 4 and current_ becomes 3.
    if (current_ >= order_.size()) current_ = order_.empty() ? 0 : order_.size() - 1;
}

void RecordsetView::clearRows() {
    rowsChanged();
    // Stored rows are cleared only while the set is open; the view's own state is reset either
    // way.
    if (data_.isOpen()) data_.clearRows();
    marks_.clear();
    order_.clear();
    current_ = 0;
}

void RecordsetView::swapValues(std::size_t viewRowA, std::size_t viewRowB) {
    rowsChanged();
    // order_.at throws std::out_of_range for a view row past the view. Both rows are copied out
    // first, because writing row a would overwrite values that row b is about to receive.
    const std::size_t a = order_.at(viewRowA), b = order_.at(viewRowB);
    std::vector<Variant> rowA, rowB;
    for (std::size_t f = 0; f < data_.fieldCount(); ++f) {
        rowA.push_back(data_.cell(a, f));
        rowB.push_back(data_.cell(b, f));
    }
    data_.moveTo(a);
    for (std::size_t f = 0; f < rowB.size(); ++f) data_.setValue(f, rowB[f]);
    data_.post();
    data_.moveTo(b);
    for (std::size_t f = 0; f < rowA.size(); ++f) data_.setValue(f, rowA[f]);
    data_.post();
}

bool RecordsetView::locate(std::string_view field, const Variant& value, LocateOptions options) {
    // The value is converted for the field before comparing. The scan runs in view order and stops
    // at the first match.
    const std::size_t index = data_.fieldIndex(field);
    const Variant wanted = Recordset::convertForField(data_.fields()[index], value);
    for (std::size_t row = 0; row < order_.size(); ++row) {
        const Variant& have = data_.cell(order_[row], index);
        bool match;
        if (have.isText() && wanted.isText()) {
            std::string_view a = have.text(), b = wanted.text();
            // partialKey cuts the stored text to the wanted length, so a stored "Berlin" matches a
            // wanted "Ber".
            if (options.partialKey) a = a.substr(0, b.size());
            match = options.caseInsensitive ? codepage::equalsIgnoreCase(a, b) : a == b;
        } else {
            match = have == wanted;
        }
        if (match) {
            current_ = row;
            return true;
        }
    }
    return false;
}

}  // namespace orvex
