#pragma once

#include <memory>
#include <string>

#include "platform/ado/connection.h"
#include "platform/recordset.h"
#include "platform/variant.h"

// A short list of operators (rid, orderno, code, name, remark) whose login name and name contain
// the texts given; a text not given is no condition. One call, one thread.
class Tdpo_sm_opr_queryopr {
public:
    explicit Tdpo_sm_opr_queryopr(orvex::ado::Connection& connection);
    ~Tdpo_sm_opr_queryopr();
    Tdpo_sm_opr_queryopr(const Tdpo_sm_opr_queryopr&) = delete;
    Tdpo_sm_opr_queryopr& operator=(const Tdpo_sm_opr_queryopr&) = delete;

    void Clear();
    void SetCode(const orvex::Variant& value) { code_ = value; }
    void SetName(const orvex::Variant& value) { name_ = value; }
    void Execute();
    std::shared_ptr<orvex::Recordset> GetRecordset() const { return recordset_; }

private:
    orvex::ado::Connection& connection_;
    std::string sql_;
    orvex::Variant code_, name_;
    std::shared_ptr<orvex::Recordset> recordset_;
};
