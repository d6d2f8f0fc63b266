#pragma once

#include <QString>

#include "client/grid/sheet_data.h"

// Reads the first worksheet of a legacy Excel 97-2003 workbook (.xls) file with our own record
// reader (ReadXlsWorkbook). Throws WorkbookError with the reason when the file cannot be read or
// exceeds the limits.
SheetData readXls(const QString& path, const WorkbookLimits& limits = {});
