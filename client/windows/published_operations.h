#pragma once

#include <cstdint>
#include <string>

#include "client/windows/table_operations.h"
#include "platform/ui_service.h"
#include "shared/utl_public.h"

// The operations over a client object Tcio_<table> that publishes only some of the standard
// members (a window that updates and moves rows, or only moves them): each operation the client
// object publishes is its own; the others are refused with "不支持此操作", shown once as a failed
// call is. The windows over such objects carry no button that reaches a refused operation.
template <class Cio>
class PublishedOperations : public TableOperations {
public:
    explicit PublishedOperations(const std::string& host) : cio_(host) {}
    Cio& object() { return cio_; }

    int Insert(const orvex::Variant& g, const orvex::Variant& p, std::int32_t& no, std::string& str,
               orvex::Variant& rs) override {
        if constexpr (requires { cio_.Insert(g, p, no, str, rs); })
            return cio_.Insert(g, p, no, str, rs);
        else
            return refused(str);
    }
    int Update(const orvex::Variant& g, std::int32_t rid, const orvex::Variant& p, std::int32_t& no, std::string& str,
               orvex::Variant& rs) override {
        if constexpr (requires { cio_.Update(g, rid, p, no, str, rs); })
            return cio_.Update(g, rid, p, no, str, rs);
        else
            return refused(str);
    }
    int UpdateUntold(const orvex::Variant& g, std::int32_t rid, const orvex::Variant& p, std::int32_t& no,
                     std::string& str, orvex::Variant& rs) override {
        if constexpr (requires { cio_.Update(g, rid, p, no, str, rs); }) {
            return cio_.UpdateUntold(g, rid, p, no, str, rs);
        } else {
            str = "不支持此操作";
            return 0;
        }
    }
    int Delete(const orvex::Variant& g, std::int32_t rid, std::int32_t& no, std::string& str,
               orvex::Variant& rs) override {
        if constexpr (requires { cio_.Delete(g, rid, no, str, rs); })
            return cio_.Delete(g, rid, no, str, rs);
        else
            return refused(str);
    }
    int ExchgOrdno(const orvex::Variant& g, std::int32_t rid0, std::int32_t rid1, std::int32_t& ord0,
                   std::int32_t& ord1, std::int32_t& no, std::string& str, orvex::Variant& rs) override {
        if constexpr (requires { cio_.ExchgOrdno(g, rid0, rid1, ord0, ord1, no, str, rs); })
            return cio_.ExchgOrdno(g, rid0, rid1, ord0, ord1, no, str, rs);
        else
            return refused(str);
    }

private:
    static int refused(std::string& rststr) {
        rststr = "不支持此操作";
        utl_public::ShowMessageDlg(rststr, orvex::ui::mbOK, orvex::ui::DialogKind::mtInformation);
        return 0;
    }

    Cio cio_;
};
