// Tests of the desktop under faults run with the application object the desktop program runs
// with: an exception that a handler lets through is reported, and the run goes on.
#include <cstdlib>

#include <gtest/gtest.h>

#include "client/controls/guarded_application.h"
#include "client/forms/application.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    orvex::client::GuardedApplication app(argc, argv, orvex::client::HandleException);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
