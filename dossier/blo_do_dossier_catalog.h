#pragma once

#include <cstdint>
#include <string>

#include "dossier/dpo_do_dossier_catalog.h"
#include "server/frame/standard_operations.h"

// The transaction functions of the dossier interface: the standard family of form B, generated
// from the table's settings (Delete refuses while a file names the dossier; Insert, Update and
// LoadExcel record the classification and the retention period), then the merge, the row check
// and the classification rename.
using do_dossier_catalog_operations = orvex::server::StandardFormB<orvex::server::do_dossier_catalog_settings>;
inline constexpr auto& blo_do_dossier_catalog_insert = do_dossier_catalog_operations::Insert;
inline constexpr auto& blo_do_dossier_catalog_update = do_dossier_catalog_operations::Update;
inline constexpr auto& blo_do_dossier_catalog_delete = do_dossier_catalog_operations::Delete;
inline constexpr auto& blo_do_dossier_catalog_isequal = do_dossier_catalog_operations::IsEqual;
inline constexpr auto& blo_do_dossier_catalog_query = do_dossier_catalog_operations::Query;
inline constexpr auto& blo_do_dossier_catalog_queryblurby = do_dossier_catalog_operations::QueryBlurBy;
inline constexpr auto& blo_do_dossier_catalog_querymatchby = do_dossier_catalog_operations::QueryMatchBy;
inline constexpr auto& blo_do_dossier_catalog_search = do_dossier_catalog_operations::Search;
inline constexpr auto& blo_do_dossier_catalog_locate = do_dossier_catalog_operations::Locate;
inline constexpr auto& blo_do_dossier_catalog_locatebyak = do_dossier_catalog_operations::LocateByAK;
inline constexpr auto& blo_do_dossier_catalog_exchgordno = do_dossier_catalog_operations::ExchgOrdno;
inline constexpr auto& blo_do_dossier_catalog_getpropertystr = do_dossier_catalog_operations::GetPropertyStr;
inline constexpr auto& blo_do_dossier_catalog_getselected = do_dossier_catalog_operations::GetSelected;
inline constexpr auto& blo_do_dossier_catalog_getdefault = do_dossier_catalog_operations::GetDefault;
inline constexpr auto& blo_do_dossier_catalog_loadexcel = do_dossier_catalog_operations::LoadExcel;

// Moves every file of dossier "rid" into dossier "dossierid", in one transaction. The receiving
// dossier is located first (its locate message when there is none, nothing written). When the bag
// carries the row as read of dossier "rid" (shared/row_as_read.h), that dossier is judged against
// it first, its row locked: a column changed since, or the dossier gone, refuses with the engine's
// changed-since-read (or locate) message and nothing moves. "rid" equal to "dossierid" then
// changes nothing: a judgement alone, which a merge asks of each dossier before it makes anything.
// rstrs stays Empty. Returns 1, or 0 with the message.
int blo_do_dossier_catalog_coali(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr,
                                 std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);

// The dossier whose number is the bag's "fnumber" (an empty or absent number is no condition):
// one found is answered as it is; several fail with "案卷中存在多义性记录！"; none: the dossier is
// created from the whole bag as Insert does, its classification and retention period recorded.
// rstrs: the dossier. Returns 1, or 0 with the message.
int blo_do_dossier_catalog_checkrow(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr,
                                    std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);

// Renames the dossier classification "rid" (a value of dictionary type "案卷分类") to "newname"
// and gives every dossier classified by its stored name the new name, in one transaction; the
// bag's "oldname" is not read. When the type already holds "newname", the two values merge: the
// other one takes the sum of both use counts and value "rid" goes. A deleted value fails with
// "你所修改的数据字典已经被删除了！", a value of another type with "你所修改的数据字典不是案卷分类，不能修改！",
// both writing nothing. rstrs: the dossiers classified "newname" afterwards. Returns 1, or 0 with
// the message.
int blo_do_dossier_catalog_upkind(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr,
                                  std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
