#pragma once

#include <gtest/gtest.h>

#include "tests/client/windows/window_fixture.h"
#include "tests/client/x_server_input.h"

// A window test on a real X server, once per backend: skipped off the xcb platform, and on
// PostgreSQL when no server is named.
class XWindowTest : public WindowTest, public testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        if (!onXServer()) GTEST_SKIP() << "needs the xcb platform (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
        WindowTest::SetUp();
        if (!startServer(GetParam())) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    }
};
