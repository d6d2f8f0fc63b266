/*
 * Opens the .xls file, refuses it when it cannot be opened or is larger than the limits' file
 * bound, then reads all its bytes and hands them to ReadXlsWorkbook.
 */
#include "client/grid/xls_reader.h"

#include <QFile>

#include "client/grid/xls_records.h"

SheetData readXls(const QString& path, const WorkbookLimits& limits) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw WorkbookError(QStringLiteral("无法打开文件: %1").arg(file.errorString()).toStdString());
    // The size is checked before readAll, so a file past the bound is refused without its bytes
    // being loaded into memory.
    if (static_cast<std::size_t>(file.size()) > limits.maxFileBytes) throw WorkbookError(FileTooLargeText(limits));
    const QByteArray bytes = file.readAll();  // its size was checked above
    return ReadXlsWorkbook(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), limits);
}
