#pragma once

#include <string_view>

#include "client/grid/sheet_data.h"

// Reads the first worksheet of an Excel 97-2003 workbook (.xls, BIFF8) from the file's bytes: the
// compound document's workbook stream, its shared strings, number formats and cell formats, the
// date system, then the first sheet's cell records. Numbers come as doubles, or as date-times where
// the cell's format shows a date or time (by the one date rule of both kinds of workbook), texts
// as UTF-8, truth values as booleans, error values as their texts refused where they are imported,
// and a formula as the value the file keeps for it, as the sheet shows it. Every read is checked
// against the bytes and the limits are met as the cells are read: a damaged or hostile file (a
// cell record cut short, a formula's result of no known kind, which names its cell, records that
// end before their EOF) throws WorkbookError with the reason, never reads outside its bytes nor
// gives fewer cells than the file holds. Pure function; any thread.
SheetData ReadXlsWorkbook(std::string_view bytes, const WorkbookLimits& limits);
