#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/variant.h"

// The writes a maintenance window makes through its table's client object, whatever its class:
// each returns the client object's result (1 done, 0 failed after the server's text was shown);
// a write whose outcome cannot be known raises orvex::client::SaveOutcomeUnknown.
class TableOperations {
public:
    virtual ~TableOperations() = default;
    virtual int Insert(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr, std::int32_t& rstno,
                       std::string& rststr, orvex::Variant& rstrs) = 0;
    virtual int Update(const orvex::Variant& GlobalParamstr, std::int32_t rid, const orvex::Variant& Paramstr,
                       std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) = 0;
    // As Update, except that the server's refusal is left in rststr, shown to nobody: the window
    // tells it once it shows the row as stored.
    virtual int UpdateUntold(const orvex::Variant& GlobalParamstr, std::int32_t rid, const orvex::Variant& Paramstr,
                             std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs) = 0;
    virtual int Delete(const orvex::Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno,
                       std::string& rststr, orvex::Variant& rstrs) = 0;
    virtual int ExchgOrdno(const orvex::Variant& GlobalParamstr, std::int32_t rid0, std::int32_t rid1,
                           std::int32_t& ord0, std::int32_t& ord1, std::int32_t& rstno, std::string& rststr,
                           orvex::Variant& rstrs) = 0;
    // Inserts the row, or updates the one with the same unique key; tables without it fail.
    virtual int LoadExcel(const orvex::Variant&, const orvex::Variant&, std::int32_t&, std::string& rststr,
                          orvex::Variant&) {
        rststr = "不支持导入";
        return 0;
    }
};

// The operations over a client object Tcio_<table> that publishes the standard members.
template <class Cio>
class ClientObjectOperations : public TableOperations {
public:
    explicit ClientObjectOperations(const std::string& host) : cio_(host) {}
    Cio& object() { return cio_; }

    int Insert(const orvex::Variant& g, const orvex::Variant& p, std::int32_t& no, std::string& str,
               orvex::Variant& rs) override {
        return cio_.Insert(g, p, no, str, rs);
    }
    int Update(const orvex::Variant& g, std::int32_t rid, const orvex::Variant& p, std::int32_t& no, std::string& str,
               orvex::Variant& rs) override {
        return cio_.Update(g, rid, p, no, str, rs);
    }
    int UpdateUntold(const orvex::Variant& g, std::int32_t rid, const orvex::Variant& p, std::int32_t& no,
                     std::string& str, orvex::Variant& rs) override {
        return cio_.UpdateUntold(g, rid, p, no, str, rs);
    }
    int Delete(const orvex::Variant& g, std::int32_t rid, std::int32_t& no, std::string& str,
               orvex::Variant& rs) override {
        return cio_.Delete(g, rid, no, str, rs);
    }
    int ExchgOrdno(const orvex::Variant& g, std::int32_t rid0, std::int32_t rid1, std::int32_t& ord0,
                   std::int32_t& ord1, std::int32_t& no, std::string& str, orvex::Variant& rs) override {
        return cio_.ExchgOrdno(g, rid0, rid1, ord0, ord1, no, str, rs);
    }
    int LoadExcel(const orvex::Variant& g, const orvex::Variant& p, std::int32_t& no, std::string& str,
                  orvex::Variant& rs) override {
        if constexpr (requires { cio_.LoadExcel(g, p, no, str, rs); })
            return cio_.LoadExcel(g, p, no, str, rs);
        else
            return TableOperations::LoadExcel(g, p, no, str, rs);
    }

private:
    Cio cio_;
};
