#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/recordset.h"
#include "platform/variant.h"

namespace orvex::server {

// One filter of a template query: its name, its placeholder in the template and the condition
// that takes the placeholder's place when the filter is given.
struct TemplateFilter {
    std::string name;         // vocno; bound as :H_<name>
    std::string placeholder;  // @vocno
    std::string condition;    // sm_vpd_list.vocno like :H_vocno
    bool endsWith = false;    // bound as "%" + value instead of the value itself
};

// A read whose statement is a fixed template filled filter by filter: each filter, in order,
// takes the first remaining "@and" (the joiner: '' before the first given filter, " and " after)
// and its placeholder (its condition, or '' when not given); then "@where" becomes "where " when a
// filter was given, and the last "@and" the joiner. Filter values are always bound, never written
// into the text. One call, one thread; the connection outlives the object.
class TTemplateQuery {
public:
    TTemplateQuery(ado::Connection& connection, std::string templateText, std::vector<TemplateFilter> filters);
    TTemplateQuery(const TTemplateQuery&) = delete;
    TTemplateQuery& operator=(const TTemplateQuery&) = delete;

    // Every filter not given.
    void Clear();
    // Gives the named filter the value; Unassigned leaves it not given ('' is given).
    void Set(const std::string& filter, const Variant& value);
    // Builds the statement and opens it; a database failure is thrown.
    void Query();
    // The rows of the last Query.
    std::shared_ptr<Recordset> GetRecordset() const { return recordset_; }
    // The statement of the last Query, as it ran.
    const std::string& Statement() const { return statement_; }

private:
    ado::Connection& connection_;
    std::string template_;
    std::vector<TemplateFilter> filters_;
    std::vector<Variant> values_;
    std::string statement_;
    std::shared_ptr<Recordset> recordset_;
};

}  // namespace orvex::server
