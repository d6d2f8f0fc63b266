#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"
#include "platform/recordset.h"

namespace orvex {

// A record set's filter text, parsed once into a predicate over the set's rows. The syntax is the
// one of a client-side ADO filter: comparisons `field op value` with =, <>, <, >, <=, >= and LIKE,
// joined by AND and OR (AND binds tighter) and grouped by parentheses. A field is a bare name or a
// name in [brackets]; a value is a number, a text in single quotes (a quote inside doubled), a
// date between # marks, or NULL. In a LIKE pattern "%" and "*" stand for any run of characters;
// `field LIKE 'pattern' ESCAPE 'c'` takes the character after c as it stands ("100c%" looks for
// "100%"), the only way to look for "%", "*" or c itself. Every other character, "_" and "[" too,
// stands for itself.
// Texts compare exactly, byte by byte. Immutable after construction; safe to share between threads.
class ORVEX_EXPORT RecordFilter {
public:
    // Parses the text against the fields of `fields`. An empty or blank text accepts every row.
    // Throws RecordsetError naming the text when it does not parse or names no such field.
    RecordFilter(std::string_view text, const std::vector<FieldDef>& fields);
    ~RecordFilter();
    RecordFilter(RecordFilter&&) noexcept;
    RecordFilter& operator=(RecordFilter&&) noexcept;

    // A text as a value of a filter: in single quotes, a quote inside doubled.
    static std::string quoted(std::string_view text);

    bool acceptsAll() const { return nodes_.empty(); }
    // Whether the row of `set` (same fields as given at construction) passes.
    bool matches(const Recordset& set, std::size_t row) const;
    // The texts of one text field packed end to end, row by row: what a LIKE scans when the caller
    // keeps such a copy (it reads a few megabytes instead of every row of the set).
    struct TextColumn {
        std::string bytes;
        std::vector<std::uint32_t> starts;  // one per row and one past the last
        std::vector<bool> nulls;
        std::string_view text(std::size_t row) const {
            return std::string_view(bytes).substr(starts[row], starts[row + 1] - starts[row]);
        }
        // Packs the field's texts; null when they do not fit 32-bit offsets.
        static std::unique_ptr<TextColumn> build(const Recordset& set, std::size_t field);
    };
    // Gives the packed texts of a field, or null to read the cells.
    using TextColumns = std::function<const TextColumn*(std::size_t field)>;
    // The values of one number field as a comparison reads them, row by row, side by side: what
    // a comparison of numbers scans when the caller keeps such a copy (the cells of a row-major
    // set lie a row apart).
    struct NumberColumn {
        std::vector<double> values;
        std::vector<std::uint8_t> present;  // 0 for a Null or Unassigned cell
        // Takes the field's values; null when a cell holds no number (it is then read as it is).
        static std::unique_ptr<NumberColumn> build(const Recordset& set, std::size_t field);
    };
    // Gives the numbers of a field, or null to read the cells.
    using NumberColumns = std::function<const NumberColumn*(std::size_t field)>;

    // Keeps, in order, the rows of `rows` (ascending) that pass. Each comparison runs as one tight
    // loop over the rows still in question, so AND narrows the work of its right side.
    void select(const Recordset& set, std::vector<std::uint32_t>& rows, const TextColumns& columns = {},
                const NumberColumns& numbers = {}) const;

    struct Node;  // one comparison or one AND/OR of two nodes

private:
    bool evaluate(std::uint32_t node, const Recordset& set, std::size_t row) const;
    void narrow(std::uint32_t node, const Recordset& set, std::vector<std::uint32_t>& rows,
                const TextColumns& columns, const NumberColumns& numbers) const;
    std::vector<Node> nodes_;  // the root is the last node
};

}  // namespace orvex
