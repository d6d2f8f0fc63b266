/*
 * Turns band types into the operator's captions, checks field type codes against the listed ones,
 * finds a page's band by type, and reads or writes the memo view's four added properties by their
 * upper-case names.
 */
#include "client/reports/report_document.h"

#include <algorithm>
#include <iterator>

namespace {

// In the order of TSecType.
const char* const kBandTypeCaptions[] = {
    "报表标题", "报表合计", "页头",     "页脚",     "主项头",     "主项数据", "主项脚",   "明细头",
    "明细数据", "明细脚",   "子明细头", "子明细数据", "子明细脚", "覆盖",     "栏头",     "栏脚",
    "分组头",   "分组脚",   "交叉头",   "交叉数据", "交叉脚",     "子数据带", "无"};
// Keeps the captions in step with TSecType: one caption for each value from 0 through stNone.
static_assert(std::size(kBandTypeCaptions) == stNone + 1);

}  // namespace

QString bandTypeCaption(TSecType type) {
    // A type byte above stNone, as a template may hold, gets stNone's caption instead of reading
    // past the table.
    return QString::fromUtf8(kBandTypeCaptions[type < stNone ? type : stNone]);
}

bool isListedFieldType(std::int32_t code) {
    // Exactly the TFieldType values other than ftUnknown; codes 14 and 19 to 22 are not listed.
    static constexpr std::int32_t listed[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 23, 24, 25, 32};
    return std::find(std::begin(listed), std::end(listed), code) != std::end(listed);
}

// Bands are searched in template order, so the first of a type wins.
const TOvSecView* ReportPage::findBand(TSecType type) const {
    for (const TOvSecView& band : Bands)
        if (band.Type == type) return &band;
    return nullptr;
}

// Names match case-sensitively. A conversion error of the Variant returns false before any
// assignment, so the view keeps its old value. FIELDSIZE keeps the low 16 bits: 70000 is stored as
// 4464, 65535 as -1.
bool setMemoProperty(TOvMemoView& view, const QString& name, const orvex::Variant& value) {
    try {
        if (name == "TREETEXT") view.TreeText = QString::fromStdString(value.toText());
        else if (name == "FIELDNAME") view.FieldName = QString::fromStdString(value.toText());
        else if (name == "FIELDTYPE") view.FieldType = value.toInt32();
        else if (name == "FIELDSIZE") view.FieldSize = static_cast<std::int16_t>(static_cast<std::uint16_t>(value.toInt64() & 0xFFFF));
        else return false;
    } catch (const orvex::VariantError&) {
        return false;
    }
    return true;
}

orvex::Variant memoProperty(const TOvMemoView& view, const QString& name) {
    if (name == "TREETEXT") return orvex::Variant(view.TreeText.toStdString());
    if (name == "FIELDNAME") return orvex::Variant(view.FieldName.toStdString());
    if (name == "FIELDTYPE") return orvex::Variant(view.FieldType);
    // Widened with its sign, so a stored -1 reads back as -1.
    if (name == "FIELDSIZE") return orvex::Variant(static_cast<std::int32_t>(view.FieldSize));
    return {};
}
