#pragma once

#include <string_view>

#include <QString>

#include "client/grid/sheet_data.h"

// Reads the first worksheet of an Office Open XML workbook (.xlsx) from its bytes: shared and inline
// strings, numbers, truth values, error values as their text, and dates recognised by their number
// format. Throws WorkbookError with the reason when the bytes are no readable workbook or exceed
// the limits. Bytes of a legacy .xls workbook (a compound document) are read as ReadXlsWorkbook
// reads them. Safe to call from several threads on different inputs.
SheetData readXlsx(std::string_view bytes, const WorkbookLimits& limits = {});

// Reads an .xlsx or a legacy .xls file (told apart by their first bytes, not by the name). Throws
// WorkbookError for a missing, oversized or unreadable file.
SheetData readWorkbookFile(const QString& path, const WorkbookLimits& limits = {});
