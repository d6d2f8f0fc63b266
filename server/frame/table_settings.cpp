#include "server/frame/table_settings.h"

namespace orvex::server {

std::string TableSettings::columnList() const {
    std::string list;
    for (const ColumnSetting& column : columns) {
        if (!list.empty()) list += ',';
        list += column.name;
    }
    return list;
}

int TableSettings::columnIndex(const std::string& column) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == column) return static_cast<int>(i);
    return -1;
}

}  // namespace orvex::server
