#include "dossier/request_values.h"

#include "server/frame/hwo_sm_datadic_desc.h"
#include "shared/lending_files.h"
#include "server/frame/table_settings.h"

namespace orvex::dossier {

std::int32_t requestInteger(const TOvParameters& bag, const std::string& key) {
    const Variant value = bag.GetParam(key);
    if (value.isEmpty() || value.isNull()) return 0;
    if (value.isText() && value.text().find_first_not_of(" \t") == std::string::npos) return 0;
    return value.toInt32();
}

std::string requestText(const TOvParameters& bag, const std::string& key) {
    const Variant value = bag.GetParam(key);
    if (value.isEmpty() || value.isNull()) return {};
    return value.toText();
}

bool requestHolds(const TOvParameters& bag, const std::string& key) { return !bag.GetParam(key).isEmpty(); }

std::vector<TOvParameters> lendingRequests(const TOvParameters& request) {
    const std::shared_ptr<Recordset> files = lending_files::LendingFiles(request);
    if (!files) return {request};
    std::vector<TOvParameters> each;
    for (std::size_t row = 0; row < files->recordCount(); ++row) {
        TOvParameters file = request;
        for (std::size_t field = 0; field < files->fieldCount(); ++field)
            file.SetParam(files->fields()[field].name, files->cell(row, field));
        each.push_back(std::move(file));
    }
    return each;
}

void recordRequestValue(Thwo_sm_datadic_desc& recorder, const Variant& GlobalParamstr, TOvParameters& bag,
                        const std::string& key, const std::string& dictionaryType, std::int32_t& rstno,
                        const orvex::server::TableSettings& table) {
    if (!requestHolds(bag, key)) return;
    const int column = table.columnIndex(key);
    const std::string caption = column < 0 ? key : table.columns[static_cast<std::size_t>(column)].caption;
    bag.SetParam(key, Thwo_sm_datadic_desc::JudgedValue(recorder.Connection(), Variant(dictionaryType),
                                                        bag.GetParam(key), false, table.messageName(),
                                                        caption.empty() ? key : caption, "新增"));
    TOvParameters value;
    value.SetParam("datadictype", Variant(dictionaryType));
    value.SetParam("name", bag.GetParam(key));
    std::string ignoredText;
    Variant before;
    recorder.RecordValue(GlobalParamstr, value.GetData(), rstno, ignoredText, before);
    // A value the dictionary holds in another spelling is written as it is held.
    if (before.isRecordset() && before.recordset()->recordCount() > 0) {
        const orvex::Recordset& row = *before.recordset();
        const Variant stored = row.cell(0, static_cast<std::size_t>(row.fieldIndex("name")));
        if (stored.toText() != bag.GetParam(key).toText()) bag.SetParam(key, stored);
    }
}

}  // namespace orvex::dossier
