#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"
#include "server/frame/standard_operations.h"
#include "server/reference/dpo_sm_sysctrl.h"

// The transaction functions of the system options' interface: the standard family of form B,
// generated from the table's settings, and the three operations on an option's choices. Writes
// are the super user's.
using sm_sysctrl_operations = orvex::server::StandardFormB<orvex::server::sm_sysctrl_settings>;
inline constexpr auto& blo_sm_sysctrl_insert = sm_sysctrl_operations::Insert;
inline constexpr auto& blo_sm_sysctrl_update = sm_sysctrl_operations::Update;
inline constexpr auto& blo_sm_sysctrl_delete = sm_sysctrl_operations::Delete;
inline constexpr auto& blo_sm_sysctrl_isequal = sm_sysctrl_operations::IsEqual;
inline constexpr auto& blo_sm_sysctrl_query = sm_sysctrl_operations::Query;
inline constexpr auto& blo_sm_sysctrl_queryblurby = sm_sysctrl_operations::QueryBlurBy;
inline constexpr auto& blo_sm_sysctrl_querymatchby = sm_sysctrl_operations::QueryMatchBy;
inline constexpr auto& blo_sm_sysctrl_search = sm_sysctrl_operations::Search;
inline constexpr auto& blo_sm_sysctrl_locate = sm_sysctrl_operations::Locate;
inline constexpr auto& blo_sm_sysctrl_locatebyak = sm_sysctrl_operations::LocateByAK;
inline constexpr auto& blo_sm_sysctrl_exchgordno = sm_sysctrl_operations::ExchgOrdno;
inline constexpr auto& blo_sm_sysctrl_getpropertystr = sm_sysctrl_operations::GetPropertyStr;
inline constexpr auto& blo_sm_sysctrl_getselected = sm_sysctrl_operations::GetSelected;
inline constexpr auto& blo_sm_sysctrl_getdefault = sm_sysctrl_operations::GetDefault;
inline constexpr auto& blo_sm_sysctrl_loadexcel = sm_sysctrl_operations::LoadExcel;

// The choices of the option CtrlName (blanks and control characters around it removed), in
// orderno order. Result 1, also without rows.
int blo_sm_sysctrl_getallitems(const orvex::Variant& GlobalParamstr, const std::string& CtrlName, std::int32_t& rstno,
                               std::string& rststr, orvex::Variant& rstrs);
// The choice tagged "缺省" of the bag's "sysctrltype" (taken as it is): none or one row, result 1;
// several fail with "<name>有多个缺省选项!".
int blo_sm_sysctrl_getdefaultitem(const orvex::Variant& GlobalParamstr, const orvex::Variant& BloParamstr,
                                  std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
// Makes the choice "rid" of the option "sysctrltype" its only default, in one transaction; a rid
// that names no choice of that option changes nothing and fails with the update's not-found
// message. The super user's. rstrs: the chosen row.
int blo_sm_sysctrl_setdefaultitem(const orvex::Variant& GlobalParamstr, const orvex::Variant& BloParamstr,
                                  std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
