#include "server/frame/parameter_bags.h"

#include "platform/recordset.h"
#include "server/frame/server_error.h"

namespace orvex::server {

TOvParameters loadBag(const Variant& data) {
    if (data.isEmpty()) return TOvParameters();
    bool isBag = false;
    if (data.isRecordset() && data.recordset()->isOpen()) {
        static const std::vector<FieldDef> bagFields = TOvParameters::FieldDefs();
        const std::vector<FieldDef>& fields = data.recordset()->fields();
        isBag = true;
        // A bag made by a bag has the fields in their own order; any other order is looked up.
        for (std::size_t i = 0; i < bagFields.size() && isBag; ++i)
            isBag = (i < fields.size() && fields[i].name == bagFields[i].name) ||
                    data.recordset()->findField(bagFields[i].name) >= 0;
    }
    if (!isBag) throw BusinessError("调用参数不是有效的参数包，无法执行此操作!");
    return TOvParameters(data.recordset());
}

}  // namespace orvex::server
