/*
 * Draws sequence numbers until it finds one that is not yet stored in a table's column. Each draw
 * goes through BFO_Vno::NewVno; the data object is then cleared, given the number as its only
 * condition and matched. A failed draw and a run of taken numbers both end in one BusinessError.
 */
#include "server/frame/unused_number.h"

#include <exception>
#include <string>

#include "platform/recordset.h"
#include "server/frame/bfo_vno.h"
#include "server/frame/server_error.h"

namespace orvex::server {
namespace {
constexpr int kMostDraws = 1000;
}

std::string drawUnusedNumber(const Variant& G, const std::string& SequenceName, TEntityDataObject& dpo,
                             const std::string& column) {
    // The cause follows the message, so that a busy database is told from a missing rule.
    const auto failed = [&](const std::string& cause) {
        return BusinessError("获取[" + SequenceName + "]流水号出错!\n详细信息: " + cause);
    };
    for (int draw = 0; draw < kMostDraws; ++draw) {
        std::string drawn, message;
        std::int32_t drawNo = 0;
        Variant rule;
        int drawnOk = 0;
        // A draw that throws is kept as its message, so it fails the same way as a draw that
        // answers something other than 1.
        try {
            drawnOk = BFO_Vno::NewVno(G, SequenceName, drawn, drawNo, message, rule);
        } catch (const std::exception& e) {
            message = e.what();
        }
        if (drawnOk != 1) throw failed(message);
        dpo.Clear();
        dpo.Set(column, Variant(drawn));
        dpo.QueryMatchBy();
        if (dpo.GetRecordset()->recordCount() == 0) return drawn;
    }
    throw failed("规则[" + SequenceName + "]接下来的 " + std::to_string(kMostDraws) + " 个号码都已被使用");
}

}  // namespace orvex::server
