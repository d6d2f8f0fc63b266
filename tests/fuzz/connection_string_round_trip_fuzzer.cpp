// Whatever the bytes: a connection string that parses is written as one that parses to the same
// fields, and a value set in a connection string, or made into one by connectionValue, is read back
// as it was typed.

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ado/ado_error.h"
#include "platform/ado/connection_string.h"

using namespace orvex::ado;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    try {
        const ConnectionString parsed = ConnectionString::parse(input);
        if (ConnectionString::parse(parsed.toString()).fields() != parsed.fields()) std::abort();
    } catch (const AdoError&) {
    }
    ConnectionString built;
    built.setValue("Provider", "PostgreSQL");
    built.setValue("User ID", "orvex");
    built.setValue("Password", input);
    if (ConnectionString::parse(built.toString()).password() != input) std::abort();
    if (ConnectionString::parse(clientReaderConnectionString(built.toString())).password() != input) std::abort();
    if (ConnectionString::parse("Initial Catalog=d;Password=" + connectionValue(input)).password() != input)
        std::abort();
    return 0;
}
