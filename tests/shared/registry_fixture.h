#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Points the registry at a fresh temporary folder for the duration of one test.
class TempRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orvex-registry-XXXXXX";
        folder_ = mkdtemp(pattern);
        setenv("ORVEX_REGISTRY", folder_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ORVEX_REGISTRY");
        std::filesystem::remove_all(folder_);
    }
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};
