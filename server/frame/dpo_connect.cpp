#include "server/frame/dpo_connect.h"

#include <algorithm>
#include <vector>

namespace {

// The write transactions open on this thread, innermost last.
thread_local std::vector<Tdpo_connect*> writing;

}  // namespace

Tdpo_connect::Tdpo_connect(const std::string& connectionString) : connection_(connectionString) {
    connection_.open();
}

Tdpo_connect::~Tdpo_connect() { endWriting(); }  // the connection closes itself, ending any transaction

int Tdpo_connect::BeginTrans(bool readOnly) {
    connection_.open();  // a data object freed earlier in the call may have closed it
    int level = connection_.beginTrans(readOnly);
    if (!readOnly) {
        writing.push_back(this);
        writing_ = true;
    }
    return level;
}

void Tdpo_connect::CommitTrans() {
    endWriting();
    connection_.commitTrans();
}

void Tdpo_connect::RollbackTrans() {
    endWriting();
    connection_.rollbackTrans();
}

void Tdpo_connect::endWriting() {
    if (!writing_) return;
    writing_ = false;
    writing.erase(std::remove(writing.begin(), writing.end(), this), writing.end());
}

Tdpo_connect* Tdpo_connect::WriteTransactionOn(const std::string& connectionString) {
    for (auto it = writing.rbegin(); it != writing.rend(); ++it)
        if ((*it)->connection_.connectionString() == connectionString && (*it)->connection_.inTransaction()) return *it;
    return nullptr;
}
