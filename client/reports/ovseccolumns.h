#pragma once

#include <memory>
#include <vector>

#include <QString>

#include "client/reports/report_document.h"
#include "platform/recordset.h"
#include "platform/recordset_view.h"
#include "platform/variant.h"

// The report's sections: named links between the template's bands and record sets. Each section
// has its data set (a view over a copy of the bound record set's rows, which keeps the name the
// section was created with) and the report data set name that bands resolve (the section's name).
// Main thread only; a section is owned by its collection.
class TOvSecColumns;

class TOvSecColumn {
public:
    TOvSecColumn(TOvSecColumns* collection, int id);
    TOvSecColumn(const TOvSecColumn&) = delete;
    TOvSecColumn& operator=(const TOvSecColumn&) = delete;

    int ID() const { return id_; }
    TOvSecColumns* Collection() const { return collection_; }
    const QString& SectionName() const { return name_; }
    // A name that differs and is not empty is stored and given to the report data set; the known
    // names ("MacSec", "MastSec", "DtlSec", "SubDtlSec", "CrsSec", any case) set the type.
    void SetSectionName(const QString& name);
    TSecType SectionType() const { return type_; }
    // The designer gives a section it creates for a band that band's type.
    void SetSectionType(TSecType type) { type_ = type; }
    // The name, or the class name without its leading letter for a section without one.
    QString DisplayName() const;
    const QString& DataSetName() const { return dataSetName_; }
    const QString& ReportDataSetName() const { return reportDataSetName_; }

    // Binds a record set: the data set takes its fields and rows; none changes nothing.
    void SetRecordset(const std::shared_ptr<orvex::Recordset>& recordset);
    // A record-set variant binds its record set; any other value changes nothing.
    void SetRecordset(const orvex::Variant& recordset);
    // The bound record set, or none.
    std::shared_ptr<orvex::Recordset> GetRecordset() const { return recordset_; }
    orvex::RecordsetView& DataSet() { return dataSet_; }
    const orvex::RecordsetView& DataSet() const { return dataSet_; }

private:
    TOvSecColumns* collection_;
    int id_;
    QString name_;
    TSecType type_ = stNone;
    QString dataSetName_, reportDataSetName_;
    std::shared_ptr<orvex::Recordset> recordset_;
    orvex::RecordsetView dataSet_;
};

class TOvSecColumns {
public:
    TOvSecColumn* Add();
    int Count() const { return static_cast<int>(items_.size()); }
    // The section at that position; none outside the list.
    TOvSecColumn* GetSection(int index) const;
    // The first section whose name equals the name without regard to case; none otherwise.
    TOvSecColumn* FindSection(const QString& name) const;
    // The section whose report data set has exactly that name (band look-ups); none otherwise.
    TOvSecColumn* FindExact(const QString& name) const;
    // Removes the section from the report (the pointer dangles afterwards); false when not ours.
    bool Remove(const TOvSecColumn* section);
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TOvSecColumn>> items_;
    int nextId_ = 0;
};
