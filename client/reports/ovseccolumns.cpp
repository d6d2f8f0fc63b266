/*
 * Links named sections to record sets. Each section copies its bound record set's rows into its
 * own view, and gets its band type from a known name. The collection owns the sections and gives
 * each a fresh id.
 */
#include "client/reports/ovseccolumns.h"

namespace {
const QString kClassName = QStringLiteral("OvSecColumn");  // TOvSecColumn without its leading letter

// The section names that stand for a band type.
const std::pair<const char*, TSecType> kKnownSections[] = {
    {"MacSec", stReportTitle}, {"MastSec", stMasterData}, {"DtlSec", stDetailData},
    {"SubDtlSec", stSubDetailData}, {"CrsSec", stCrossData}};
}  // namespace

// The default name combines the class name and the id, e.g. id 3 gives "OvSecColumn3". The data
// set name keeps it for good, since SetSectionName changes only the report data set name.
TOvSecColumn::TOvSecColumn(TOvSecColumns* collection, int id) : collection_(collection), id_(id) {
    name_ = kClassName + QString::number(id);
    dataSetName_ = reportDataSetName_ = name_;
}

void TOvSecColumn::SetSectionName(const QString& name) {
    if (name != name_ && !name.isEmpty()) {
        name_ = name;
        reportDataSetName_ = name;
    }
    // The type is matched even when the name was left unchanged. An unknown name keeps whatever
    // type the section already had.
    for (const auto& [known, type] : kKnownSections)
        if (name_.compare(QLatin1String(known), Qt::CaseInsensitive) == 0) type_ = type;
}

QString TOvSecColumn::DisplayName() const { return name_.isEmpty() ? kClassName : name_; }

void TOvSecColumn::SetRecordset(const std::shared_ptr<orvex::Recordset>& recordset) {
    if (!recordset) return;
    recordset_ = recordset;
    // The view takes the fields even from a closed record set, so binding a closed one leaves a
    // data set with columns but no rows.
    dataSet_.reset(recordset->fields());
    if (!recordset->isOpen()) return;
    std::vector<std::pair<std::size_t, std::size_t>> mapping;
    // Identity mapping: column i of the record set fills column i of the view.
    for (std::size_t i = 0; i < recordset->fieldCount(); ++i) mapping.emplace_back(i, i);
    dataSet_.appendRowsFrom(*recordset, mapping);
    dataSet_.first();
}

void TOvSecColumn::SetRecordset(const orvex::Variant& recordset) {
    if (recordset.isRecordset()) SetRecordset(recordset.recordset());
}

TOvSecColumn* TOvSecColumns::Add() {
    // nextId_ only grows, so ids stay unique after Remove or Clear.
    items_.push_back(std::make_unique<TOvSecColumn>(this, nextId_++));
    return items_.back().get();
}

TOvSecColumn* TOvSecColumns::GetSection(int index) const {
    return index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)].get() : nullptr;
}

TOvSecColumn* TOvSecColumns::FindSection(const QString& name) const {
    for (const auto& item : items_)
        if (item->SectionName().compare(name, Qt::CaseInsensitive) == 0) return item.get();
    return nullptr;
}

TOvSecColumn* TOvSecColumns::FindExact(const QString& name) const {
    for (const auto& item : items_)
        if (item->ReportDataSetName() == name) return item.get();
    return nullptr;
}

bool TOvSecColumns::Remove(const TOvSecColumn* section) {
    for (auto it = items_.begin(); it != items_.end(); ++it)
        if (it->get() == section) {
            items_.erase(it);
            return true;
        }
    return false;
}
