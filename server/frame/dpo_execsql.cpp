/*
 * Runs the client's SQL through the connection's client calls with the stored bounds. The
 * connection is opened on construction and closed on destruction.
 */
#include "server/frame/dpo_execsql.h"

Tdpo_execsql::Tdpo_execsql(orvex::ado::Connection& connection) : connection_(connection) { connection_.open(); }

Tdpo_execsql::~Tdpo_execsql() {
    try {
        connection_.close();
    } catch (...) {
    }
}

long long Tdpo_execsql::ExecSql() { return connection_.clientCommand(sql_, bounds_); }

void Tdpo_execsql::Open() { recordset_ = connection_.clientQuery(sql_, bounds_); }
