#pragma once

#include <memory>
#include <string>

#include "platform/ado/connection.h"

// The database connection of one call: opened from the connection string at creation, shared by
// every object of the call, closed when the object is freed. One thread; not copyable.
class Tdpo_connect {
public:
    // Connects at once; throws orvex::ado::AdoError when the database cannot be opened.
    explicit Tdpo_connect(const std::string& connectionString);
    ~Tdpo_connect();
    Tdpo_connect(const Tdpo_connect&) = delete;
    Tdpo_connect& operator=(const Tdpo_connect&) = delete;

    int BeginTrans(bool readOnly = false);  // the nesting level
    void CommitTrans();
    void RollbackTrans();
    orvex::ado::Connection& GetConnection() { return connection_; }

    // The connection of this thread's open write transaction on the database of the connection
    // string, or nullptr: what a service called inside a write frame joins where the database
    // has one writer at a time.
    static Tdpo_connect* WriteTransactionOn(const std::string& connectionString);

private:
    void endWriting();

    orvex::ado::Connection connection_;
    bool writing_ = false;
};
