#pragma once

#include <string>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/variant.h"

namespace orvex::server {

// One optional condition of a statement template: its marker ("@opr"), its text
// ("sm_opr_subsystem.opr=:h_opr"), its parameter's name and value (Unassigned: not applied).
struct TemplateCondition {
    std::string marker;
    std::string text;
    std::string parameter;
    Variant value;
};

// Fills a template with "@where", "@and" and one marker per condition in one pass: each applied
// condition takes the place of its marker, joined to the earlier ones by " and "; a condition not
// applied leaves nothing; "@where" becomes "where " once any condition applies. The parameters of
// the applied conditions are added to `parameters`.
std::string fillTemplate(std::string text, const std::vector<TemplateCondition>& conditions,
                         ado::Parameters& parameters);

}  // namespace orvex::server
