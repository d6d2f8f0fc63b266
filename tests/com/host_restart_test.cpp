// A client whose host stopped and came back: the first call made once the host listens again
// reaches it, also after calls that failed while it was down.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "tests/com/com_environment.h"
#include "tlb/tessaly_tlb.h"

using namespace orvex;
using namespace orvex::com;

namespace {

TEST(ComHostRestart, TheFirstCallAfterTheHostListensAgainReachesIt) {
    registerTessalyProxies();
    ComEnvironment::instance();  // the registry and database the hosts serve
    auto first = std::make_unique<HostProcess>();
    const std::string address = first->address();
    ComPtr<IUnknown> held = CreateRemote(CLASS_CoTessaly, address);
    ASSERT_TRUE(held);
    ASSERT_EQ(first->stop(), 0) << first->output();
    first.reset();

    // Calls while the host is down fail, the later ones after the channel has waited a while.
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_THROW(CreateRemote(CLASS_CoTessaly, address), ComError) << "attempt " << attempt;
        std::this_thread::sleep_for(std::chrono::milliseconds(150 * attempt));
    }

    ChildProcess second({ORVEX_HOST_PROGRAM, "--listen", address});
    ASSERT_FALSE(second.waitFor("listening on").empty()) << second.output();
    const auto started = std::chrono::steady_clock::now();
    try {
        ComPtr<IUnknown> again = CreateRemote(CLASS_CoTessaly, address);
        EXPECT_TRUE(again);
    } catch (const ComError& e) {
        ADD_FAILURE() << "the first call after the restart failed: " << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    held.reset();
    EXPECT_EQ(second.stop(), 0) << second.output();
}

}  // namespace
