/*
 * Fills the statement templates of the operator queries by consuming one "@and" per condition, in
 * order.
 */
#include "server/operators/marker_template.h"

#include "shared/utl_public.h"

namespace orvex::server {

std::string fillTemplate(std::string text, const std::vector<TemplateCondition>& conditions,
                         ado::Parameters& parameters) {
    std::string separator;
    int applied = 0;
    // Each condition takes the next "@and" in turn: the first applied condition gets an empty
    // separator and later ones get " and ". For example, with code empty and name given, both
    // "@and"s become "" and the template yields "where sm_opr.name like :h_name".
    for (const TemplateCondition& condition : conditions) {
        if (!condition.value.isEmpty()) {
            text = utl_public::ReplaceFirst(text, "@and", separator);
            text = utl_public::ReplaceFirst(text, condition.marker, condition.text);
            separator = " and ";
            ++applied;
            parameters.emplace_back(condition.parameter, condition.value);
        } else {
            text = utl_public::ReplaceFirst(text, "@and", "");
            text = utl_public::ReplaceFirst(text, condition.marker, "");
        }
    }
    text = utl_public::ReplaceFirst(text, "@where", applied > 0 ? "where " : "");
    return utl_public::ReplaceFirst(text, "@and", separator);
}

}  // namespace orvex::server
