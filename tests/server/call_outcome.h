#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/recordset.h"
#include "platform/variant.h"
#include "server/frame/call_frame.h"

// The four results of one server call, taken the way the server object takes them: any
// exception becomes result 0 with its message.
struct Outcome {
    int result = -1;
    std::int32_t rstno = 0;
    std::string rststr;
    orvex::Variant rstrs;

    std::shared_ptr<orvex::Recordset> rows() const { return rstrs.recordset(); }
    std::size_t rowCount() const { return rstrs.isRecordset() ? rstrs.recordset()->recordCount() : 0; }
    std::string text(const char* field, std::size_t row = 0) const {
        auto rs = rows();
        return rs->cell(row, rs->fieldIndex(field)).toText();
    }
    std::vector<std::string> column(const char* field) const {
        std::vector<std::string> values;
        for (std::size_t row = 0; row < rowCount(); ++row) values.push_back(text(field, row));
        return values;
    }
};

// call(outcome.rstno, outcome.rststr, outcome.rstrs) -> result
template <typename Call>
Outcome callServer(Call&& call) {
    Outcome outcome;
    outcome.result = orvex::server::guardCall(outcome.rststr, [&] { return call(outcome.rstno, outcome.rststr, outcome.rstrs); });
    return outcome;
}
