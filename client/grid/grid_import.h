#pragma once

#include <cstdint>
#include <functional>

#include <QObject>
#include <QString>

#include "client/grid/imported_cell.h"
#include "client/grid/sheet_data.h"

class TDBGridEh;

// The progress reports of an import: a status text, and the data rows' total with the number of
// the row just imported, answered false to stop the import after that row (the operator cancelled).
using TImportStatusEvent = std::function<void(QObject* sender, const QString& text)>;
using TImportRowEvent = std::function<bool(QObject* sender, int total, int current)>;
// Asked a few times a second while the file itself is still being read (its rows not yet
// counted), answered false to stop the read: nothing of the file is then imported.
using TImportWaitEvent = std::function<bool(QObject* sender)>;

// The sender of an Excel import's progress reports.
class TDBGridImportASXls : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

// The operator's texts of an Excel import.
namespace import_text {
inline const QString closeExcel = QStringLiteral("请关闭所有打开的Excel文件!");
inline const QString opening = QStringLiteral("正在打开Excel, 请稍候...");
inline const QString openingSheet = QStringLiteral("正在打开Excel工作表, 请稍候...");
inline const QString connectingBook = QStringLiteral("正在连接Excel工作表, 请稍候...");
inline const QString connectingSheet = QStringLiteral("正在连接Sheet, 请稍候...");
inline const QString checking = QStringLiteral("正在验证有效数据, 这可能会花去您几分钟时间, 请稍候...");
inline const QString comparing = QStringLiteral("正在比较列信息, 请稍候...");
inline const QString importing = QStringLiteral("正在导入数据, 请稍候...");
inline const QString openFailed = QStringLiteral("打开Excel失败，可能没有安装Excel，或者其他错误；请联系系统管理员！");
inline const QString bookOpenFailed = QStringLiteral("工作表打开错误；请联系系统管理员！");
inline const QString bookConnectFailed = QStringLiteral("工作表连接错误；请联系系统管理员！");
inline const QString sheetConnectFailed = QStringLiteral("Sheet连接错误；请联系系统管理员！");
// A workbook the import cannot read because of what the file is (damaged, not a workbook, past a
// bound, naming a sheet it does not hold): the reason follows on a line of its own. The boxes
// that send the operator to the administrator stay for what fails in this program itself.
inline const QString bookRefused = QStringLiteral("这个工作簿不能导入, 没有导入任何数据:");
// Two columns of the first row whose titles name one grid column: the title and the two columns'
// numbers (counted from 1).
inline const QString sameTitle =
    QStringLiteral("第一行的第%2列和第%3列都以“%1”为标题, 不知道该导入哪一列, 没有导入任何数据. 请改掉其中一列的标题后再导入.");
// A sheet whose rows go on after the first empty row, which ends the import: the empty row's
// number, the data rows imported above it and the rows with data below it.
inline const QString rowsAfterEmptyRow =
    QStringLiteral("工作表第%1行是空行, 导入到这里为止: 导入了它上面的%2行数据, 它下面还有%3行数据没有导入. 要导入它们, 请删除空行后再导入.");
// The memory ran out while a file was read (after bookRefused for a workbook).
inline const QString outOfMemory =
    QStringLiteral("读入文件时内存不足, 这台计算机现在没有足够的内存容纳这些数据. 请关闭其他程序, 或把数据分成几个较小的文件后再导入.");
inline const QString countFailed = QStringLiteral("取行列集错误；请联系系统管理员！");
// The visible columns no title of the file names, each followed by ", ".
inline const QString missingFields = QStringLiteral("文件中缺少下列字段:\n%1是否继续?");
inline const QString createFailed = QStringLiteral("导入建立错误，请联系系统管理员.");
inline const QString readFailed = QStringLiteral("读Excel表格出错，请联系系统管理员.");
// Nothing imported because the data has no end within a sheet's limits.
inline const QString noHeaderEnd = QStringLiteral("工作表第一行的%1列都有标题, 找不到标题的结尾, 没有导入任何数据.");
inline const QString noRowEnd = QStringLiteral("工作表的%1行都有数据, 找不到数据的结尾, 没有导入任何数据.");
// A file's value that its column's field cannot hold: the row's number in the file (a text file's
// line, a sheet's row), the column's title and the value; the reader's reason may follow on a line
// of its own.
inline const QString cellFailed = QStringLiteral("第%1行“%2”列的值“%3”不能存入该列, 从这一行起没有导入.");
// What became of the other rows, on the refusal's last line: the rows imported before it (the
// first and last row's numbers and how many records), then the rows after it, not imported.
inline const QString rowsTaken = QStringLiteral("第%1至%2行的%3条记录已导入");
inline const QString rowTaken = QStringLiteral("第%1行的1条记录已导入");
inline const QString noneTaken = QStringLiteral("没有导入任何记录");
inline const QString rowsLeft = QStringLiteral("其后第%1至%2行的%3条记录也没有导入.");
inline const QString rowLeft = QStringLiteral("其后第%1行的1条记录也没有导入.");
inline const QString noneLeft = QStringLiteral("其后没有别的记录.");
// An import the operator cancelled, told as a refusal's rows are: the rows imported before it, then
// those after it, not imported.
inline const QString canceled = QStringLiteral("导入已取消: %1");
inline const QString rowsNotTaken = QStringLiteral("其后第%1至%2行的%3条记录没有导入.");
inline const QString rowNotTaken = QStringLiteral("其后第%1行的1条记录没有导入.");
// An import cancelled while the file was still being read.
inline const QString readNotEnded = QStringLiteral("文件还没有读完, 没有导入任何记录.");
// A text file in GBK with a line that is not: the line's number.
inline const QString textLineUnreadable =
    QStringLiteral("文本文件第%1行的文字不是GBK编码(文件的其他部分是), 没有导入任何数据. 请把整个文件存为同一种编码后再导入.");
// A text file that starts with UTF-8's byte-order mark and has a line that is no UTF-8: the line's
// number.
inline const QString textLineNotUtf8 =
    QStringLiteral("文本文件第%1行的文字不是UTF-8编码(文件开头标明是UTF-8), 没有导入任何数据. 请把整个文件存为同一种编码后再导入.");
// A text file with a line of more values than a sheet has columns, or more values in all than a
// sheet's import reads: the line's number and the bound, or the bound.
inline const QString textTooManyColumns =
    QStringLiteral("文本文件第%1行的值超过%2个(一张工作表最多%2列), 没有导入任何数据.");
inline const QString textTooManyCells = QStringLiteral("文本文件的值超过%1个, 没有导入任何数据.");
// A text file with a value longer than a sheet's cell holds: the line's number and the bound.
inline const QString textValueTooLong =
    QStringLiteral("文本文件第%1行有一个值超过%2个字符(一个单元格最多%2个字符), 没有导入任何数据.");
// A text file without a byte-order mark that reads as UTF-8 up to a line that is no UTF-8: the
// line's number.
inline const QString textLineNotUtf8Unmarked =
    QStringLiteral("文本文件第%1行的文字不是UTF-8编码(文件的其他部分是), 没有导入任何数据. 请把整个文件存为同一种编码后再导入.");
}  // namespace import_text

// Fills a grid from a file: kind 1 an Excel workbook (.xlsx or .xls), kind 2 a text file (a title
// line, then one record a line; tab-separated, comma-separated for ".csv"). Excel imports report
// every failure in an error box and keep the rows imported so far; text-import errors propagate
// (std::exception), a value that does not fit its field after removing the record it was meant
// for. A refused value ends either import: its message names the row, the column, the value and
// why, then which rows were imported before it and which after it were not. A row report answered
// false ends either import after that row, with a box telling the same of the rows. Both ask the
// missing-fields question when a visible column has no title in the file; a text line whose
// values all go to no column makes no record. The file is read on a thread of its own while the
// event loop turns (ReadOnOwnThread), `waiting` asked meanwhile: answered false, the read stops and
// a box says that nothing was imported. Other kinds do nothing. Main thread only.
void ImportGridFile(std::uint8_t kind, TDBGridEh* grid, const QString& fileName, const TImportStatusEvent& status,
                    const TImportRowEvent& rowReport, bool allRows, const TImportWaitEvent& waiting = {});

// The rows of a text file, each split into cells (quotes as in CSV), decoded from UTF-8 or UTF-16
// with a byte-order mark, UTF-16 without one (told by its NUL bytes), UTF-8 without one, else GBK.
// Throws std::runtime_error when it cannot be read or decoded (a GBK file's message names the line).
SheetData readDelimitedTextFile(const QString& fileName);
