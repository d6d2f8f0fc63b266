/*
 * Publishes the lending history's transaction functions under the names the interface binds. Each
 * name is a reference to a member of StandardFormB instantiated with do_interior_his_settings, so
 * every operation's behavior comes from the table's settings. The header adds no logic of its own.
 */
#pragma once

#include "dossier/dpo_do_interior_his.h"
#include "server/frame/standard_operations.h"

// The transaction functions of the lending history's interface: the standard family of form B,
// generated from the table's settings (Delete refuses while a file's open lending is the row).
using do_interior_his_operations = orvex::server::StandardFormB<orvex::server::do_interior_his_settings>;
// Being inline, each reference is one entity shared by every translation unit that includes this
// header, and it names the family's own member rather than a wrapper around it.
inline constexpr auto& blo_do_interior_his_insert = do_interior_his_operations::Insert;
inline constexpr auto& blo_do_interior_his_update = do_interior_his_operations::Update;
// The refusal is not in the history's settings: the catalog's finter column references this table
// with DeleteRule::Refuse, and zeroNamesNoRow lets a file on the shelf, whose finter is 0, hold
// nothing.
inline constexpr auto& blo_do_interior_his_delete = do_interior_his_operations::Delete;
inline constexpr auto& blo_do_interior_his_isequal = do_interior_his_operations::IsEqual;
inline constexpr auto& blo_do_interior_his_query = do_interior_his_operations::Query;
inline constexpr auto& blo_do_interior_his_queryblurby = do_interior_his_operations::QueryBlurBy;
inline constexpr auto& blo_do_interior_his_querymatchby = do_interior_his_operations::QueryMatchBy;
inline constexpr auto& blo_do_interior_his_search = do_interior_his_operations::Search;
inline constexpr auto& blo_do_interior_his_locate = do_interior_his_operations::Locate;
inline constexpr auto& blo_do_interior_his_locatebyak = do_interior_his_operations::LocateByAK;
inline constexpr auto& blo_do_interior_his_exchgordno = do_interior_his_operations::ExchgOrdno;
inline constexpr auto& blo_do_interior_his_getpropertystr = do_interior_his_operations::GetPropertyStr;
inline constexpr auto& blo_do_interior_his_getselected = do_interior_his_operations::GetSelected;
inline constexpr auto& blo_do_interior_his_getdefault = do_interior_his_operations::GetDefault;
inline constexpr auto& blo_do_interior_his_loadexcel = do_interior_his_operations::LoadExcel;
