#pragma once

#include <cstdint>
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
// date between # marks, or NULL. In a LIKE pattern "%" and "*" stand for any run of characters.
// Texts compare exactly, byte by byte. Immutable after construction; safe to share between threads.
class ORVEX_EXPORT RecordFilter {
public:
    // Parses the text against the fields of `fields`. An empty or blank text accepts every row.
    // Throws RecordsetError naming the text when it does not parse or names no such field.
    RecordFilter(std::string_view text, const std::vector<FieldDef>& fields);
    ~RecordFilter();
    RecordFilter(RecordFilter&&) noexcept;
    RecordFilter& operator=(RecordFilter&&) noexcept;

    bool acceptsAll() const { return nodes_.empty(); }
    // Whether the row of `set` (same fields as given at construction) passes.
    bool matches(const Recordset& set, std::size_t row) const;
    // Keeps, in order, the rows of `rows` (ascending) that pass. Each comparison runs as one tight
    // loop over the rows still in question, so AND narrows the work of its right side.
    void select(const Recordset& set, std::vector<std::uint32_t>& rows) const;

    struct Node;  // one comparison or one AND/OR of two nodes

private:
    bool evaluate(std::uint32_t node, const Recordset& set, std::size_t row) const;
    void narrow(std::uint32_t node, const Recordset& set, std::vector<std::uint32_t>& rows) const;
    std::vector<Node> nodes_;  // the root is the last node
};

}  // namespace orvex
