#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"

// A database owned by a role of the test's own, made as scripts/run makes the network edition's:
// the role may log in and make roles and holds nothing more (no membership in pg_signal_backend,
// unlike the test server's role orvex). Made through ORVEX_TEST_PG_ADMIN (the superuser); both
// roles (the owner, its clients' reader and its administrator's login) and the database go when the
// object does.
class PostgresOwner {
public:
    // Empty when the test server's superuser connection is not set.
    static bool available() {
        const char* admin = std::getenv("ORVEX_TEST_PG_ADMIN");
        return admin != nullptr && *admin != '\0';
    }

    explicit PostgresOwner(const std::string& stem) : name_(stem + std::to_string(::getpid())) {
        adminRun("drop database if exists " + name_ + " with (force)");
        dropRoles();
        adminRun("create role " + name_ + " login createrole password '" + password_ + "'");
        adminRun("create database " + name_ + " owner " + name_ + " encoding 'UTF8' template template0");
    }
    ~PostgresOwner() {
        orvex::ado::ConnectionPool::instance().clear();
        try {
            adminRun("drop database if exists " + name_ + " with (force)");
            dropRoles();
        } catch (...) {
        }
    }
    PostgresOwner(const PostgresOwner&) = delete;
    PostgresOwner& operator=(const PostgresOwner&) = delete;

    // The owner's connection string with its present password.
    std::string connectionString() const {
        auto parsed = orvex::ado::ConnectionString::parse(std::getenv("ORVEX_TEST_PG_ADMIN"));
        parsed.setValue("Initial Catalog", name_);
        parsed.setValue("User ID", name_);
        parsed.setValue("Password", password_);
        return parsed.toString();
    }
    const std::string& name() const { return name_; }

    // Gives the owner a new password, as scripts/run does when it sets the network edition up
    // again; nothing else learns of it.
    void changePassword(const std::string& password) {
        password_ = password;
        adminRun("alter role " + name_ + " password '" + password_ + "'");
    }

    // Runs a statement as the superuser on the maintenance database.
    static void adminRun(const std::string& sql) {
        auto parsed = orvex::ado::ConnectionString::parse(std::getenv("ORVEX_TEST_PG_ADMIN"));
        parsed.setValue("Initial Catalog", "postgres");
        orvex::ado::Connection admin(parsed.toString());
        admin.open();
        admin.executeRaw(sql);
    }

private:
    void dropRoles() {
        adminRun("do $$ begin for seat in 1..256 loop execute format('drop role if exists %I', '" + name_ +
                 "_reader_' || seat); end loop; end $$");
        adminRun("drop role if exists " + name_ + "_reader");
        adminRun("drop role if exists " + name_ + "_admin");
        adminRun("drop role if exists " + name_);
    }

    std::string name_;
    std::string password_ = "first9Pass";
};
