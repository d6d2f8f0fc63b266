#include "server/frame/dpo_connect.h"

Tdpo_connect::Tdpo_connect(const std::string& connectionString) : connection_(connectionString) {
    connection_.open();
}

Tdpo_connect::~Tdpo_connect() = default;  // the connection closes itself, ending any transaction

int Tdpo_connect::BeginTrans(bool readOnly) {
    connection_.open();  // a data object freed earlier in the call may have closed it
    return connection_.beginTrans(readOnly);
}

void Tdpo_connect::CommitTrans() { connection_.commitTrans(); }

void Tdpo_connect::RollbackTrans() { connection_.rollbackTrans(); }
