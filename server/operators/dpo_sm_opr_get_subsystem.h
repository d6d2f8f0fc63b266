#pragma once

#include <memory>
#include <string>

#include "platform/ado/connection.h"
#include "platform/recordset.h"
#include "platform/variant.h"

// The subsystems granted to an operator, with the programs of each: one row per grant and
// program (a subsystem without programs gives one row with a null jobname), ordered by the
// subsystem's parent, then by the grant's display order. One call, one thread.
class Tdpo_sm_opr_get_subsystem {
public:
    explicit Tdpo_sm_opr_get_subsystem(orvex::ado::Connection& connection);
    ~Tdpo_sm_opr_get_subsystem();
    Tdpo_sm_opr_get_subsystem(const Tdpo_sm_opr_get_subsystem&) = delete;
    Tdpo_sm_opr_get_subsystem& operator=(const Tdpo_sm_opr_get_subsystem&) = delete;

    void Clear() { opr_ = orvex::Variant(); }
    void SetOpr(const orvex::Variant& value) { opr_ = value; }
    // Runs the statement; throws BusinessError when no operator was given.
    void Execute();
    std::shared_ptr<orvex::Recordset> GetRecordset() const { return recordset_; }

private:
    orvex::ado::Connection& connection_;
    std::string sql_;
    orvex::Variant opr_;
    std::shared_ptr<orvex::Recordset> recordset_;
};
