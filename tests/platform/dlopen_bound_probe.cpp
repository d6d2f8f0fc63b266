// A program that gets the database layer only through dlopen: it links neither the platform
// library nor libpq, and loads the server library, then a module running a client's query, as a
// program hosting the server in-process would. The C library is then ahead of every loaded library
// in the process's symbol lookup; the bytes a query may receive must be held all the same (or the
// query refused), not read whole and cut after. Exits 0 when held, 1 when not, 77 without a
// PostgreSQL server to ask.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/ado/client_query.h"
#include "platform/ado/receive_limit.h"

namespace {

// The process's peak resident memory, in bytes.
std::size_t peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10) << 10;
    return 0;
}

}  // namespace

int main() {
    const char* server = std::getenv("ORVEX_TEST_PG");
    if (server == nullptr || *server == '\0') {
        std::puts("ORVEX_TEST_PG is not set");
        return 77;
    }
    if (dlopen(ORVEX_TESSALY_LIBRARY, RTLD_NOW | RTLD_LOCAL) == nullptr) {
        std::printf("the server library did not load: %s\n", dlerror());
        return 1;
    }
    void* module = dlopen(ORVEX_BOUND_QUERY_MODULE, RTLD_NOW | RTLD_LOCAL);
    using Query = int (*)(const char*, const char*, unsigned, char*, unsigned long);
    const auto query = module ? reinterpret_cast<Query>(dlsym(module, "orvexBoundedQuery")) : nullptr;
    if (query == nullptr) {
        std::printf("the query module did not load: %s\n", dlerror());
        return 1;
    }
    char told[4096] = {};
    if (query(server, "select repeat('x', 1024) as v", 16, told, sizeof told) != 1) {
        std::printf("a small query was refused: %s\n", told);
        return 1;
    }

    // A value of 200 MiB under a bound of 16: held, it is cut near 16 MiB, well before the process
    // holds 64 MiB more; read whole, the process holds it at least once.
    constexpr std::size_t kValueMegabytes = 200;
    constexpr std::size_t kHeldMegabytes = 64;
    const std::size_t before = peakResidentBytes();
    const int answered =
        query(server, ("select repeat('x', " + std::to_string(kValueMegabytes) + " * 1048576) as v").c_str(), 16, told,
              sizeof told);
    const std::size_t growth = peakResidentBytes() - before;
    std::printf("a value of %zu MiB under a bound of 16 MiB: %s; the process grew by %zu MiB at its peak\n%s\n",
                kValueMegabytes, answered ? "answered" : "refused", growth >> 20, told);
    const std::string text = told;
    const bool cut = text.rfind(orvex::ado::kClientQueryTooLarge, 0) == 0;
    const bool unbounded = text.rfind(orvex::ado::kStatementUnbounded, 0) == 0;
    if (answered || !(cut || unbounded)) return 1;
    return growth < (kHeldMegabytes << 20) ? 0 : 1;
}
