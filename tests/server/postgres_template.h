#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "schema/database_schema.h"

// A new PostgreSQL database with the system's tables, named catalog, on the server of the
// connection string: a copy of a template this test program makes once with the schema's own
// createDatabase. Copying the template costs a fraction of running every script again, and each
// test still gets a database of its own, with the rights the schema gives a database. The template is this process's own (its name carries the
// process id), so programs running side by side never copy a template someone is still writing,
// and it is dropped when the program exits. Returns the connection string of the new database.
inline std::string copyOfSchemaDatabase(const std::string& server, const std::string& catalog) {
    static std::string templateName;
    static std::string maintenance;
    auto parsed = orvex::ado::ConnectionString::parse(server);
    if (templateName.empty()) {
        const std::string name = "orvex_template" + std::to_string(::getpid());
        parsed.setValue("Initial Catalog", name);
        orvex::schema::createDatabase(parsed.toString());
        // A database with a session on it cannot be copied: the pool's idle session goes.
        orvex::ado::ConnectionPool::instance().discardIdle(parsed.toString());
        templateName = name;
        parsed.setValue("Initial Catalog", "postgres");
        maintenance = parsed.toString();
        std::atexit([] {
            try {
                orvex::ado::Connection admin(maintenance);
                admin.open();
                admin.executeRaw("drop database if exists " + templateName + " with (force)");
            } catch (...) {
                // The server of the tests may be gone already; it takes its databases with it.
            }
        });
    }
    {
        orvex::ado::Connection admin(maintenance);
        admin.open();
        admin.executeRaw("create database " + catalog + " template " + templateName);
        // A copy takes the template's contents, not its rights: as createDatabase left them,
        // nobody may make temporary objects in it.
        admin.executeRaw("revoke temporary on database " + catalog + " from public");
    }
    parsed.setValue("Initial Catalog", catalog);
    return parsed.toString();
}
