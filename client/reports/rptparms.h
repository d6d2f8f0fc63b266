#pragma once

#include <vector>

#include <QString>

#include "platform/variant.h"

// The clicked row's values by field name, handed to a report grid's row-click handler: an ordered
// list of names (compared without regard to case, each at most once) with their values. A value
// type; main thread only.
class TRptParms {
public:
    void Clear() { entries_.clear(); }
    // Replaces the value of the entry of that name, or appends a new entry.
    void SetValue(const QString& name, const orvex::Variant& value);
    // The entry's position, -1 when absent.
    int IndexOf(const QString& name) const;
    int Count() const { return static_cast<int>(entries_.size()); }
    // An index outside the list gives an empty name or an unassigned value.
    QString Names(int index) const;
    orvex::Variant Values(int index) const;
    // Removes that entry; an index outside the list is ignored.
    void Delete(int index);
    // Clears, then copies every entry of the source in order.
    void Assign(const TRptParms& source);

private:
    struct Entry {
        QString name;
        orvex::Variant value;
    };
    std::vector<Entry> entries_;
};
