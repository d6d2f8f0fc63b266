#pragma once

#include <QStringList>
#include <QWidget>

#include "client/reports/report_document.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QSpinBox;

// The object inspector: the properties of the selected memo view, line or band. Editing a value
// emits edited(); the designer then takes the values with store(). The memo's TreeText,
// FieldName, FieldType (the field-type list in its order) and FieldSize follow the font style;
// the band's UseMultiTitle is offered only on master headers, its Condition (the expression whose
// change starts a group) only on group headers. Rows are captioned in Chinese; each editor is named
// by its property's key. Main thread only.
class TObjectInspector : public QWidget {
    Q_OBJECT
public:
    explicit TObjectInspector(QWidget* parent = nullptr);

    // Shows a band's properties, or a view's when one is given; none hides them all.
    void load(const TOvSecView* band, const TOvMemoView* view, const QStringList& dataSets);
    // Writes the shown values into the object that was loaded.
    void store(TOvSecView& band, TOvMemoView* view) const;

    // The editor of a property by its name ("TreeText", "FieldType", "UseMultiTitle"...), or none.
    QWidget* editor(const QString& property) const;
    bool isOffered(const QString& property) const;
    // The fonts offered first when a font name is typed (the recently used ones).
    void setRecentFonts(const QStringList& fonts);

signals:
    void edited();

private:
    // A row: its editor named by the property's key (the name the template, scripts and tests use),
    // its caption in Chinese for the operator.
    QLineEdit* addText(const QString& name, const QString& caption);
    QSpinBox* addNumber(const QString& name, const QString& caption, int min, int max);
    QCheckBox* addCheck(const QString& name, const QString& caption);
    QComboBox* addList(const QString& name, const QString& caption, const QStringList& items);
    void show(const QString& name, bool visible);

    QFormLayout* form_;
    bool loading_ = false;
    // Band.
    QLineEdit *bandName_;
    QComboBox* dataSet_;
    QSpinBox* bandHeight_;
    QCheckBox* useMultiTitle_;
    QLineEdit* condition_;
    // View.
    QLineEdit *name_, *text_, *displayFormat_, *treeText_, *fieldName_, *fontName_, *fontColor_, *frameColor_,
        *fillColor_;
    QSpinBox *left_, *top_, *width_, *height_, *fontSize_, *fieldSize_, *frameWidth_;
    QCheckBox *bold_, *italic_, *underline_, *visible_, *frameLeft_, *frameTop_, *frameRight_, *frameBottom_;
    QComboBox *hAlign_, *vAlign_, *fieldType_;
};

// The field-type codes in the order of kFieldTypeList.
const std::vector<std::int32_t>& fieldTypeCodes();
