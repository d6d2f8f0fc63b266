#include "server/frame/unused_number.h"

#include <exception>

#include "platform/recordset.h"
#include "server/frame/bfo_vno.h"
#include "server/frame/server_error.h"

namespace orvex::server {
namespace {
constexpr int kMostDraws = 1000;
}

std::string drawUnusedNumber(const Variant& G, const std::string& SequenceName, TEntityDataObject& dpo,
                             const std::string& column) {
    const std::string failed = "获取[" + SequenceName + "]流水号出错!";
    for (int draw = 0; draw < kMostDraws; ++draw) {
        std::string drawn, message;
        std::int32_t drawNo = 0;
        Variant rule;
        int drawnOk = 0;
        try {
            drawnOk = BFO_Vno::NewVno(G, SequenceName, drawn, drawNo, message, rule);
        } catch (const std::exception&) {
            drawnOk = 0;
        }
        if (drawnOk != 1) throw BusinessError(failed);
        dpo.Clear();
        dpo.Set(column, Variant(drawn));
        dpo.QueryMatchBy();
        if (dpo.GetRecordset()->recordCount() == 0) return drawn;
    }
    throw BusinessError(failed);
}

}  // namespace orvex::server
