/*
 * Holds entries in a vector in insertion order; IndexOf is a linear case-insensitive scan, so
 * setting "Name" after "NAME" replaces the value and keeps the first spelling.
 */
#include "client/reports/rptparms.h"

void TRptParms::SetValue(const QString& name, const orvex::Variant& value) {
    const int at = IndexOf(name);
    if (at >= 0) entries_[static_cast<std::size_t>(at)].value = value;
    else entries_.push_back({name, value});
}

int TRptParms::IndexOf(const QString& name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

QString TRptParms::Names(int index) const {
    return index >= 0 && index < Count() ? entries_[static_cast<std::size_t>(index)].name : QString();
}

orvex::Variant TRptParms::Values(int index) const {
    return index >= 0 && index < Count() ? entries_[static_cast<std::size_t>(index)].value : orvex::Variant();
}

void TRptParms::Delete(int index) {
    if (index >= 0 && index < Count()) entries_.erase(entries_.begin() + index);
}

void TRptParms::Assign(const TRptParms& source) {
    // Without this check, Clear would empty the source before its entries were copied.
    if (&source == this) return;
    Clear();
    for (const Entry& entry : source.entries_) SetValue(entry.name, entry.value);
}
