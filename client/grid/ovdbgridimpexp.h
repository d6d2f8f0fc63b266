#pragma once

#include <stdexcept>
#include <vector>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "platform/recordset.h"
#include "platform/variant.h"

class TDBGridEh;

// The kinds of file a grid is written to.
enum TExportFileType { csRtf, csXls, csText, csHtml, csCsv, csDBIf };
enum TExportSelType { estChecked, estUnChecked, estBySelectionType };

// An export that could not write its file; the message is the operator's.
class EExportError : public std::runtime_error {
public:
    EExportError();
    explicit EExportError(const std::string& detail);
};

// What an export writes: the visible columns' captions ("|" joins the levels of a heading) and
// field types, and the rows' values in the grid's order (Unassigned for a column without a field).
struct GridExportTable {
    QStringList captions;
    std::vector<orvex::AdoType> types;
    // A money column's: its layout says 货币 or its field is a currency.
    std::vector<bool> money;
    std::vector<std::vector<orvex::Variant>> rows;
};

// The visible columns and either every row or the current row of a grid.
GridExportTable gridExportTable(const TDBGridEh& grid, bool allRows);

// Texts a workbook could not hold whole: how many cells were cut at Excel's limit, and where the
// first one is (its record's number and its column's caption).
struct XlsxCuts {
    int cells = 0;
    int firstRecord = 0;
    QString firstColumn;
};

// Excel's limit on the characters (UTF-16 units) of one cell.
constexpr qsizetype kExcelCellChars = 32767;

// The writers; each throws EExportError naming the file when it cannot be written and leaves any
// earlier file of that name as it was. Texts are UTF-8: the text kinds begin with a byte-order mark.
// A workbook's text longer than a cell holds is cut at the limit, on a character boundary.
XlsxCuts writeXlsx(const GridExportTable& table, const QString& fileName);
void writeDelimitedText(const GridExportTable& table, const QString& fileName, QChar delimiter);
void writeHtml(const GridExportTable& table, const QString& fileName, const QString& title);

// The save dialog that writes a grid to a file: the dialog's own name, filter and title, the grid
// and the kind of file. The grid may be destroyed first; the dialog then forgets it. Main thread.
class TOvExportDialog : public QObject {
    Q_OBJECT
public:
    explicit TOvExportDialog(QObject* owner = nullptr);

    TDBGridEh* DBGridEh() const { return grid_; }
    void setDBGridEh(TDBGridEh* grid);
    TExportFileType ExportType = csRtf;
    bool SaveState = true;  // every row; false: the chosen rows only
    QString FileName;
    QString Filter;
    QString Title;
    QDateTime CreationDate;
    QDateTime ModDate;
    QString Creator, Keywords, Subject;
    TExportSelType ExportSelType = estBySelectionType;

    // Shows the save dialog through the UI service; true with FileName set, false on cancel.
    bool Execute();
    // Writes the grid to the file by ExportType. Throws EExportError without a grid, for a kind that
    // has no writer here (csRtf, csDBIf) and when the file cannot be written. A workbook whose texts
    // had to be cut is written, and the operator is told which.
    void Export(const QString& fileName);

private:
    QPointer<TDBGridEh> grid_;
};
