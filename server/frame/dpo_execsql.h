#pragma once

#include <memory>
#include <string>

#include "platform/ado/client_query.h"
#include "platform/ado/connection.h"
#include "platform/recordset.h"

// Runs an SQL text of the client's exactly as received: no parameters, nothing filtered, as a
// client's text (it leaves no setting on the session, reads no secret and keeps to the bounds). Works on the call's connection (opened when closed, closed when freed). One thread.
class Tdpo_execsql {
public:
    explicit Tdpo_execsql(orvex::ado::Connection& connection);
    ~Tdpo_execsql();
    Tdpo_execsql(const Tdpo_execsql&) = delete;
    Tdpo_execsql& operator=(const Tdpo_execsql&) = delete;

    void SetSql(const std::string& sql) { sql_ = sql; }
    void SetBounds(const orvex::ado::ClientQueryBounds& bounds) { bounds_ = bounds; }
    // Runs the text as a command (any number of statements); the rows changed by the last.
    long long ExecSql();
    // Runs the text as one query and keeps its rows; throws when it gives no rows.
    void Open();
    std::shared_ptr<orvex::Recordset> GetRecordset() const { return recordset_; }

private:
    orvex::ado::Connection& connection_;
    std::string sql_;
    orvex::ado::ClientQueryBounds bounds_;
    std::shared_ptr<orvex::Recordset> recordset_;
};
