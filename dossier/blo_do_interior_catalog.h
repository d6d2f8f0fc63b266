#pragma once

#include <cstdint>
#include <string>

#include "dossier/dpo_do_interior_catalog.h"
#include "server/frame/standard_operations.h"

// The transaction functions of the file interface: the standard family of form B, generated from
// the table's settings (Insert locates the dossier; Update and LoadExcel locate the dossier and
// the open lending they are given, finter 0 naming none; Insert, Update and LoadExcel record the
// retention period and the secrecy level; a lent file cannot be deleted), then lending out, taking
// back and handing on.
using do_interior_catalog_operations = orvex::server::StandardFormB<orvex::server::do_interior_catalog_settings>;
inline constexpr auto& blo_do_interior_catalog_insert = do_interior_catalog_operations::Insert;
inline constexpr auto& blo_do_interior_catalog_update = do_interior_catalog_operations::Update;
inline constexpr auto& blo_do_interior_catalog_delete = do_interior_catalog_operations::Delete;
inline constexpr auto& blo_do_interior_catalog_isequal = do_interior_catalog_operations::IsEqual;
inline constexpr auto& blo_do_interior_catalog_query = do_interior_catalog_operations::Query;
inline constexpr auto& blo_do_interior_catalog_queryblurby = do_interior_catalog_operations::QueryBlurBy;
inline constexpr auto& blo_do_interior_catalog_querymatchby = do_interior_catalog_operations::QueryMatchBy;
inline constexpr auto& blo_do_interior_catalog_search = do_interior_catalog_operations::Search;
inline constexpr auto& blo_do_interior_catalog_locate = do_interior_catalog_operations::Locate;
inline constexpr auto& blo_do_interior_catalog_locatebyak = do_interior_catalog_operations::LocateByAK;
inline constexpr auto& blo_do_interior_catalog_exchgordno = do_interior_catalog_operations::ExchgOrdno;
inline constexpr auto& blo_do_interior_catalog_getpropertystr = do_interior_catalog_operations::GetPropertyStr;
inline constexpr auto& blo_do_interior_catalog_getselected = do_interior_catalog_operations::GetSelected;
inline constexpr auto& blo_do_interior_catalog_getdefault = do_interior_catalog_operations::GetDefault;
inline constexpr auto& blo_do_interior_catalog_loadexcel = do_interior_catalog_operations::LoadExcel;

// The lending operations. Each takes the file's "rid" from Paramstr and runs in one transaction;
// on success rstrs is one row (finter, fjperson, fstate) with the file's lending state afterwards
// and the borrower of its open lending; on failure result 0 with the message and nothing written.
// Dates are read as "YYYY-MM-DD", with or without leading zeros, "/" in place of "-" and a time
// of day after them, and every date is written as "YYYY-MM-DD". A lending period whose due date
// falls outside the years 1 to 9999 is refused with "借阅天数[N]超出了可以计算归还日期的范围，
// 请重新输入借阅天数！".

// Lends the file out: a new lending ("fjdate", "fjperson", "fjdescr", "fjends" days), numbered
// one above the file's ftimes and every lending already numbered for its file number; the file
// points to it, "已借", ftimes + 1; the borrower is recorded as "借阅人员". A file already lent
// out is refused with "文件已经被借阅，不能借阅！".
int blo_do_interior_catalog_outreg(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr,
                                   std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);

// Takes the file back on "fdate" from "fbperson": its open lending is closed ("是", late or not
// by the due date, days late) and the file is "未借" with finter 0. A request that names the
// lending it saw ("finter") is refused when the file is no longer out on it: "文件已经归还，不能
// 归还！" for a file on the shelf, "文件现在由[borrower]借阅，不能归还！" for one out on another.
int blo_do_interior_catalog_inreg(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr,
                                  std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);

// Hands the file on: its open lending is closed today (by the server's clock) by its own
// borrower, and a new lending opened as outreg opens one. "finter" is judged as by inreg, the
// refusals ending in "不能转移！".
int blo_do_interior_catalog_move(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr,
                                 std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
