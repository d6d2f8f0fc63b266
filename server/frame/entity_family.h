/*
 * Declares one entry per standard operation, each taking the table's settings first and ending
 * with rstno, rststr and rstrs, which the operation fills through the references. Each returns its
 * frame's result after the answer's secret columns are hidden; GetSelected is the exception.
 */
#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"
#include "server/frame/table_settings.h"

// The standard operation family of a table, each operation in its call frame: the bodies of the
// tables' transaction functions blo_<table>_<operation>. Parameters are those of the interface
// methods; read operations throw their failures (the server object turns them into result 0),
// write operations return 0 with the message.
namespace orvex::server::family {

int Insert(const TableSettings& table, const Variant& GlobalParamstr, const Variant& InsertParamstr,
           std::int32_t& rstno, std::string& rststr, Variant& rstrs);
// rid names the row the business object updates, with the values of the UpdateParamstr bag.
int Update(const TableSettings& table, const Variant& GlobalParamstr, std::int32_t rid, const Variant& UpdateParamstr,
           std::int32_t& rstno, std::string& rststr, Variant& rstrs);
// Runs in the write frame without a bag, under the table's write right.
int Delete(const TableSettings& table, const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno,
           std::string& rststr, Variant& rstrs);
int IsEqual(const TableSettings& table, const Variant& GlobalParamstr, const Variant& isequalParamstr,
            std::int32_t& rstno, std::string& rststr, Variant& rstrs);
int Query(const TableSettings& table, const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno,
          std::string& rststr, Variant& rstrs);
int QueryBlurBy(const TableSettings& table, const Variant& GlobalParamstr, const Variant& QueryBlurByParamstr,
                std::int32_t& rstno, std::string& rststr, Variant& rstrs);
int QueryMatchBy(const TableSettings& table, const Variant& GlobalParamstr, const Variant& QueryMatchByParamstr,
                 std::int32_t& rstno, std::string& rststr, Variant& rstrs);
// The settings used may differ from table: when table.searchSettings is set, it picks them from
// SearchValue.
int Search(const TableSettings& table, const Variant& GlobalParamstr, const std::string& SearchValue,
           const Variant& searchParamstr, std::int32_t& rstno, std::string& rststr, Variant& rstrs);
int Locate(const TableSettings& table, const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno,
           std::string& rststr, Variant& rstrs);
int LocateByAK(const TableSettings& table, const Variant& GlobalParamstr, const Variant& LocateByAKParamstr,
               std::int32_t& rstno, std::string& rststr, Variant& rstrs);
// ord0 and ord1 are passed by reference to the business object's ExchgOrdno along with rid0 and
// rid1, so the values it sets come back to the caller.
int ExchgOrdno(const TableSettings& table, const Variant& GlobalParamstr, std::int32_t rid0, std::int32_t rid1,
               std::int32_t& ord0, std::int32_t& ord1, std::int32_t& rstno, std::string& rststr, Variant& rstrs);
int GetPropertyStr(const TableSettings& table, const Variant& GlobalParamstr, std::int32_t rid, std::string& propstr,
                   std::int32_t& rstno, std::string& rststr, Variant& rstrs);
// Only table and GlobalParamstr are read; the other parameters are left as passed.
int GetSelected(const TableSettings& table, const Variant& GlobalParamstr, const Variant& selectedParamstr,
                std::int32_t& rstno, std::string& rststr, Variant& rstrs);
int GetDefault(const TableSettings& table, const Variant& GlobalParamstr, const Variant& defaultParamstr,
               std::int32_t& rstno, std::string& rststr, Variant& rstrs);
// Runs like Insert and Update, in the bag write frame, with the bag kind BagWrite::LoadExcel.
int LoadExcel(const TableSettings& table, const Variant& GlobalParamstr, const Variant& LoadParamstr,
              std::int32_t& rstno, std::string& rststr, Variant& rstrs);

}  // namespace orvex::server::family
