#include "server/frame/parameter_bags.h"

#include "platform/recordset.h"
#include "server/frame/server_error.h"

namespace orvex::server {

TOvParameters loadBag(const Variant& data) {
    TOvParameters bag;
    if (data.isEmpty()) return bag;
    bool isBag = false;
    if (data.isRecordset() && data.recordset()->isOpen()) {
        static const std::vector<FieldDef> bagFields = TOvParameters::FieldDefs();
        isBag = true;
        for (const FieldDef& field : bagFields) isBag = isBag && data.recordset()->findField(field.name) >= 0;
    }
    if (!isBag) throw BusinessError("调用参数不是有效的参数包，无法执行此操作!");
    bag.SetData(data);
    return bag;
}

}  // namespace orvex::server
