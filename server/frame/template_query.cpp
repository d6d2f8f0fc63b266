/*
 * Fills a fixed query template from named filters and runs it with bound values. Set fills one
 * filter's value slot by name, and Clear empties every slot, so a reused object must be cleared
 * between reads. Query rewrites the template's markers in filter order, one first occurrence at a
 * time, then keeps the statement and the rows for the getters.
 */
#include "server/frame/template_query.h"

#include <stdexcept>

#include "server/frame/like_pattern.h"
#include "server/frame/utl_sql.h"
#include "shared/utl_public.h"

namespace orvex::server {

TTemplateQuery::TTemplateQuery(ado::Connection& connection, std::string templateText,
                               std::vector<TemplateFilter> filters)
    : connection_(connection), template_(std::move(templateText)), filters_(std::move(filters)),
      values_(filters_.size()) {}

void TTemplateQuery::Clear() {
    for (Variant& value : values_) value = Variant();
}

void TTemplateQuery::Set(const std::string& filter, const Variant& value) {
    for (std::size_t i = 0; i < filters_.size(); ++i)
        if (filters_[i].name == filter) {
            // Only the first filter with this name is set; a later filter with the same name keeps
            // its slot Empty.
            values_[i] = value;
            return;
        }
    throw std::logic_error("no filter " + filter);
}

void TTemplateQuery::Query() {
    std::string text = template_;
    std::string joiner;
    int given = 0;
    ado::Parameters bound;
    for (std::size_t i = 0; i < filters_.size(); ++i) {
        const TemplateFilter& filter = filters_[i];
        const Variant& value = values_[i];
        if (value.isEmpty()) {
            // A filter that is not given still uses up one "@and", so each later filter's joiner
            // lands on its own slot.
            text = utl_public::ReplaceFirst(text, "@and", "");
            text = utl_public::ReplaceFirst(text, filter.placeholder, "");
            continue;
        }
        text = utl_public::ReplaceFirst(text, "@and", joiner);
        text = utl_public::ReplaceFirst(text, filter.placeholder, filter.condition);
        joiner = " and ";
        ++given;
        // The parameter name must match the ":H_<name>" in the condition; with endsWith, a value v
        // is bound as "%" + likeText(v).
        bound.emplace_back("H_" + filter.name,
                           filter.endsWith ? Variant("%" + likeText(connection_, value.toText())) : value);
    }
    text = utl_public::ReplaceFirst(text, "@where", given > 0 ? "where " : "");
    text = utl_public::ReplaceFirst(text, "@and", joiner);
    statement_ = utl_sql::PrepareSql(text);
    recordset_ = connection_.query(statement_, bound);
}

}  // namespace orvex::server
