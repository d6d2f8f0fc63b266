#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"
#include "platform/record_filter.h"
#include "platform/recordset.h"

namespace orvex {

// A record set seen as a client-side ADO data set sees it: rows in the order of a sort text
// ("name ASC ,code DESC "), only those that pass the filter text while filtering is on, record
// numbers from 1 over that view, a current record, and bookmarks that name a row for as long as it
// exists, whatever sorts and filters come and go. The rows live in the record set it owns; every
// change of rows goes through the view so that bookmarks and order stay right. Not synchronised:
// one thread uses it at a time.
class ORVEX_EXPORT RecordsetView {
public:
    using Bookmark = std::uint64_t;  // 0 names no row

    RecordsetView() = default;  // closed, no fields
    explicit RecordsetView(std::vector<FieldDef> fields);  // open and empty

    // Replaces the rows and fields by an open, empty set of `fields`, keeping the sort text, the
    // filter text and the filtered state (a text naming a missing field is then dropped). The
    // rows' memory is kept for the next load, whatever the fields.
    void reset(std::vector<FieldDef> fields);
    void close();
    bool isOpen() const { return data_.isOpen(); }
    const std::vector<FieldDef>& fields() const { return data_.fields(); }
    int findField(std::string_view name) const { return data_.findField(name); }
    // The rows in insertion order, for reading; its cursor means nothing to the view.
    const Recordset& rows() const { return data_; }

    // The view: how many rows pass, and the cell of the n-th (0-based) of them.
    std::size_t recordCount() const { return order_.size(); }
    std::size_t baseRow(std::size_t viewRow) const { return order_[viewRow]; }
    const Variant& cellAt(std::size_t viewRow, std::size_t field) const { return data_.cell(order_[viewRow], field); }

    // The current record: its number from 1, 0 when the view is empty. setRecNo() outside
    // 1..recordCount() changes nothing and returns false.
    std::size_t recNo() const { return order_.empty() ? 0 : current_ + 1; }
    bool setRecNo(std::size_t number);
    void first() { current_ = 0; }
    void last() { current_ = order_.empty() ? 0 : order_.size() - 1; }
    bool next();   // false at the last record
    bool prior();  // false at the first record

    // Bookmarks. bookmark() of an empty view is 0; gotoBookmark() returns false and stays put when
    // the row is gone or not in the view.
    Bookmark bookmark() const { return order_.empty() ? 0 : marks_[order_[current_]]; }
    Bookmark bookmarkAt(std::size_t viewRow) const { return marks_[order_[viewRow]]; }
    bool bookmarkValid(Bookmark mark) const { return viewRowOf(mark).has_value(); }
    bool gotoBookmark(Bookmark mark);
    std::optional<std::size_t> viewRowOf(Bookmark mark) const;

    // The sort text: items "field [ASC|DESC]" separated by commas; empty for insertion order.
    // Throws RecordsetError naming the text when an item names no field or has another word; the
    // order is unchanged then. The current record stays current.
    const std::string& sort() const { return sort_; }
    void setSort(std::string_view text);

    // How texts order when sorting: given texts, returns each one's rank (equal ranks for texts
    // that order alike). Without one (the default) texts order byte by byte; Null stays first.
    using TextRanks = std::function<std::vector<std::uint32_t>(const std::vector<std::string_view>& texts)>;
    void setTextOrder(TextRanks ranks);

    // The filter text and whether it applies. setFilter() parses the text once (RecordFilter) and
    // throws RecordsetError on a bad text, keeping the old one. The current record stays current
    // when it passes, otherwise the first record becomes current.
    const std::string& filter() const { return filterText_; }
    void setFilter(std::string_view text);
    bool filtered() const { return filtered_; }
    void setFiltered(bool on);

    // Values of the current record; without one, value() is a Null and setValue() throws.
    const Variant& value(std::size_t field) const;
    // Converts and stores the value in the current record (RecordsetError when it does not fit).
    void setValue(std::size_t field, const Variant& value);
    // Recordset::holdAnyKind on the rows' set.
    void holdAnyKind(std::size_t field) { data_.holdAnyKind(field); }
    // Adds a row of values in field order (converted; moved where they fit as they are) at the end
    // of the view and makes it current, whatever the sort and filter say until they are set again.
    void appendRow(std::vector<Variant>&& values);
    // Appends every row of `source` as Recordset::appendRowsFrom does, at the end of the view; the
    // last new row becomes current.
    void appendRowsFrom(const Recordset& source, const std::vector<std::pair<std::size_t, std::size_t>>& mapping,
                        const std::vector<std::pair<std::size_t, Variant>>& constants = {});
    // Deletes the current record; the one after it becomes current, or the new last one.
    void deleteCurrent();
    void clearRows();
    // Exchanges all values of two rows of the view (the bookmarks stay with their positions).
    void swapValues(std::size_t viewRowA, std::size_t viewRowB);

    // Makes the first record of the view, in view order, whose field equals the value current.
    // Returns false and stays put when none does; throws RecordsetError for an unknown field.
    bool locate(std::string_view field, const Variant& value, LocateOptions options = {});

private:
    struct SortKey {
        std::size_t field;
        bool descending;
    };
    std::vector<SortKey> parseSort(std::string_view text) const;
    void rebuild();  // order_ from sort and filter, keeping the current row when it stays
    void rebuildKeeping(Bookmark keep);
    void sortByRanks();
    void appendedFrom(std::size_t before);  // marks and view rows for the rows stored from `before`
    const RecordFilter::TextColumn* packedTexts(std::size_t field) const;
    const RecordFilter::NumberColumn* packedNumbers(std::size_t field) const;
    // Every change of values drops the packed texts and numbers.
    void rowsChanged() {
        packed_.clear();
        numbers_.clear();
    }

    Recordset data_;
    std::vector<Bookmark> marks_;  // one per stored row, rising in storage order
    Bookmark nextMark_ = 1;
    std::vector<std::uint32_t> order_;  // view row -> stored row
    std::size_t current_ = 0;
    std::string sort_;
    std::vector<SortKey> sortKeys_;
    TextRanks textRanks_;
    std::string filterText_;
    std::unique_ptr<RecordFilter> filter_;
    bool filtered_ = false;
    // Packed texts of the fields filters have scanned, kept until the values change.
    mutable std::vector<std::unique_ptr<RecordFilter::TextColumn>> packed_;
    // The same of the number fields they have compared; a field whose cells hold something else
    // than numbers is noted so, and read cell by cell.
    struct PackedNumbers {
        bool tried = false;
        std::unique_ptr<RecordFilter::NumberColumn> column;
    };
    mutable std::vector<PackedNumbers> numbers_;
};

}  // namespace orvex
