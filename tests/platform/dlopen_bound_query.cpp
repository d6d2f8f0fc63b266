// A client's query on the platform's database layer, for a program that loads this module (and the
// server library before it) with dlopen: see dlopen_bound_probe.cpp.
#include <cstring>
#include <exception>

#include "platform/ado/client_query.h"
#include "platform/ado/connection.h"

// Runs `sql` as a client's query within `maxMegabytes`; 1 when answered, 0 when refused, with the
// refusal's text in `told`.
extern "C" __attribute__((visibility("default"))) int orvexBoundedQuery(const char* connectionString, const char* sql,
                                                                       unsigned maxMegabytes, char* told,
                                                                       unsigned long toldSize) {
    try {
        orvex::ado::Connection connection(connectionString);
        connection.open();
        orvex::ado::ClientQueryBounds bounds;
        bounds.maxBytes = std::size_t{maxMegabytes} << 20;
        connection.clientQuery(sql, bounds);
        return 1;
    } catch (const std::exception& e) {
        std::strncpy(told, e.what(), toldSize - 1);
        told[toldSize - 1] = '\0';
        return 0;
    }
}
