#pragma once

#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/variant.h"

namespace orvex {
class Recordset;
}

// The binding of the data-aware edits to records: a data source over a record set and the link of
// one edit to one field of it. No widgets here. Main thread only.

// The records an edit can be bound to: a record set whose current row the edits show. The owner
// calls DataChanged after it moves the cursor or changes rows, so bound edits show the new values.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* parent = nullptr) : QObject(parent) {}
    std::shared_ptr<orvex::Recordset> DataSet() const { return dataSet_; }
    void setDataSet(std::shared_ptr<orvex::Recordset> dataSet);
    bool AutoEdit() const { return autoEdit_; }
    void setAutoEdit(bool autoEdit) { autoEdit_ = autoEdit; }
    void DataChanged();

signals:
    void dataChanged();

private:
    std::shared_ptr<orvex::Recordset> dataSet_;
    bool autoEdit_ = true;
};

// The link of an edit to one field of a data source. Unbound (no source or no field name), it
// keeps a value of its own that stands in for the field.
class TFieldDataLink {
public:
    bool Unbound() const { return !source_ || fieldName_.isEmpty(); }
    TDataSource* DataSource() const { return source_; }
    const QString& FieldName() const { return fieldName_; }
    void bind(TDataSource* source, const QString& fieldName);
    // Returns the field's index when bound to an existing field of an open record set with a
    // current row, else -1.
    int FieldIndex() const;
    bool Active() const { return FieldIndex() >= 0; }
    // Returns the field's value, or the own value when unbound.
    orvex::Variant Value() const;
    void setOwnValue(const orvex::Variant& value) { ownValue_ = value; }
    bool CanModify() const { return Unbound() || Active(); }
    bool Editing() const { return editing_; }
    // Puts the link into edit state; returns false when it cannot be edited.
    bool Edit();
    // Writes a text into the field (converted to the field's type); throws on a bad value.
    void WriteField(const QString& text);
    void Reset() { editing_ = false; }

private:
    QPointer<TDataSource> source_;
    QString fieldName_;
    orvex::Variant ownValue_;
    bool editing_ = false;
};
