#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"
#include "server/frame/entity_family.h"
#include "server/frame/table_settings.h"

// The standard operations of a table, generated from its settings, one template per form of the
// standard family (the interface table's forms A, B and C). A table's header names its
// transaction functions after them, one line each:
//     using sm_pgm_operations = orvex::server::StandardFormA<orvex::server::sm_pgm_settings>;
//     inline constexpr auto& blo_sm_pgm_insert = sm_pgm_operations::Insert;
// so the names blo_<table>_<operation> stay declared where a reader looks for them, and a table
// that departs from the standard says so in its settings (its own business object, a search
// hook), never in a hand-written copy of an operation.
namespace orvex::server {

using Settings = const TableSettings& (*)();

// The eleven members every form has.
template <Settings table>
struct StandardCommon {
    static int Insert(const Variant& GlobalParamstr, const Variant& InsertParamstr, std::int32_t& rstno,
                      std::string& rststr, Variant& rstrs) {
        return family::Insert(table(), GlobalParamstr, InsertParamstr, rstno, rststr, rstrs);
    }
    static int Update(const Variant& GlobalParamstr, std::int32_t rid, const Variant& UpdateParamstr,
                      std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
        return family::Update(table(), GlobalParamstr, rid, UpdateParamstr, rstno, rststr, rstrs);
    }
    static int Delete(const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
                      Variant& rstrs) {
        return family::Delete(table(), GlobalParamstr, rid, rstno, rststr, rstrs);
    }
    static int IsEqual(const Variant& GlobalParamstr, const Variant& isequalParamstr, std::int32_t& rstno,
                       std::string& rststr, Variant& rstrs) {
        return family::IsEqual(table(), GlobalParamstr, isequalParamstr, rstno, rststr, rstrs);
    }
    static int Query(const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
                     Variant& rstrs) {
        return family::Query(table(), GlobalParamstr, rid, rstno, rststr, rstrs);
    }
    static int QueryBlurBy(const Variant& GlobalParamstr, const Variant& QueryBlurByParamstr, std::int32_t& rstno,
                           std::string& rststr, Variant& rstrs) {
        return family::QueryBlurBy(table(), GlobalParamstr, QueryBlurByParamstr, rstno, rststr, rstrs);
    }
    static int QueryMatchBy(const Variant& GlobalParamstr, const Variant& QueryMatchByParamstr, std::int32_t& rstno,
                            std::string& rststr, Variant& rstrs) {
        return family::QueryMatchBy(table(), GlobalParamstr, QueryMatchByParamstr, rstno, rststr, rstrs);
    }
    static int Search(const Variant& GlobalParamstr, const std::string& SearchValue, const Variant& searchParamstr,
                      std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
        return family::Search(table(), GlobalParamstr, SearchValue, searchParamstr, rstno, rststr, rstrs);
    }
    static int Locate(const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
                      Variant& rstrs) {
        return family::Locate(table(), GlobalParamstr, rid, rstno, rststr, rstrs);
    }
    static int LocateByAK(const Variant& GlobalParamstr, const Variant& LocateByAKParamstr, std::int32_t& rstno,
                          std::string& rststr, Variant& rstrs) {
        return family::LocateByAK(table(), GlobalParamstr, LocateByAKParamstr, rstno, rststr, rstrs);
    }
    static int ExchgOrdno(const Variant& GlobalParamstr, std::int32_t rid0, std::int32_t rid1, std::int32_t& ord0,
                          std::int32_t& ord1, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
        return family::ExchgOrdno(table(), GlobalParamstr, rid0, rid1, ord0, ord1, rstno, rststr, rstrs);
    }
};

// GetSelected and GetDefault.
template <Settings table>
struct StandardSelection {
    static int GetSelected(const Variant& GlobalParamstr, const Variant& selectedParamstr, std::int32_t& rstno,
                           std::string& rststr, Variant& rstrs) {
        return family::GetSelected(table(), GlobalParamstr, selectedParamstr, rstno, rststr, rstrs);
    }
    static int GetDefault(const Variant& GlobalParamstr, const Variant& defaultParamstr, std::int32_t& rstno,
                          std::string& rststr, Variant& rstrs) {
        return family::GetDefault(table(), GlobalParamstr, defaultParamstr, rstno, rststr, rstrs);
    }
};

// GetPropertyStr.
template <Settings table>
struct StandardProperty {
    static int GetPropertyStr(const Variant& GlobalParamstr, std::int32_t rid, std::string& propstr,
                              std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
        return family::GetPropertyStr(table(), GlobalParamstr, rid, propstr, rstno, rststr, rstrs);
    }
};

// LoadExcel.
template <Settings table>
struct StandardLoad {
    static int LoadExcel(const Variant& GlobalParamstr, const Variant& LoadParamstr, std::int32_t& rstno,
                         std::string& rststr, Variant& rstrs) {
        return family::LoadExcel(table(), GlobalParamstr, LoadParamstr, rstno, rststr, rstrs);
    }
};

// Form A: the common members, GetSelected and GetDefault.
template <Settings table>
struct StandardFormA : StandardCommon<table>, StandardSelection<table> {};

// Form B: the common members, GetPropertyStr, GetSelected, GetDefault and LoadExcel.
template <Settings table>
struct StandardFormB : StandardCommon<table>, StandardProperty<table>, StandardSelection<table>, StandardLoad<table> {};

// Form C: the common members and LoadExcel.
template <Settings table>
struct StandardFormC : StandardCommon<table>, StandardLoad<table> {};

}  // namespace orvex::server
