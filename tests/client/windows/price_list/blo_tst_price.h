/*
 * Gives the price list's transaction functions their blo_tst_price_ names without writing any of
 * them. Each name is a constexpr reference to a static member of StandardFormC, instantiated over
 * tst_price_settings. A call therefore goes straight to the shared form-C template, which works
 * from the price list's table settings. There is no wrapper between the caller and the template.
 */
#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"
#include "server/frame/standard_operations.h"
#include "tests/client/windows/price_list/dpo_tst_price.h"

// The transaction functions of the price list's interface: the standard family of form C,
// generated from the table's settings.
using tst_price_operations = orvex::server::StandardFormC<orvex::server::tst_price_settings>;
// A reference keeps the name bound to the template's own member, so taking its address or calling
// it reaches the same function.
inline constexpr auto& blo_tst_price_insert = tst_price_operations::Insert;
inline constexpr auto& blo_tst_price_update = tst_price_operations::Update;
inline constexpr auto& blo_tst_price_delete = tst_price_operations::Delete;
inline constexpr auto& blo_tst_price_isequal = tst_price_operations::IsEqual;
inline constexpr auto& blo_tst_price_query = tst_price_operations::Query;
inline constexpr auto& blo_tst_price_queryblurby = tst_price_operations::QueryBlurBy;
inline constexpr auto& blo_tst_price_querymatchby = tst_price_operations::QueryMatchBy;
inline constexpr auto& blo_tst_price_search = tst_price_operations::Search;
inline constexpr auto& blo_tst_price_locate = tst_price_operations::Locate;
inline constexpr auto& blo_tst_price_locatebyak = tst_price_operations::LocateByAK;
inline constexpr auto& blo_tst_price_exchgordno = tst_price_operations::ExchgOrdno;
inline constexpr auto& blo_tst_price_loadexcel = tst_price_operations::LoadExcel;
