// A test of programs in windows: a private X server and the X tools the test
// drives it with (xdotool for keys and windows, ImageMagick's import for
// screenshots); skipped where any of them is missing.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "live_support.h"

namespace pixkit::test {

class XWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        xdotool_ = FindProgram("xdotool");
        import_ = FindProgram("import");
        if (FindProgram("Xvfb").empty() || xdotool_.empty() || import_.empty())
            GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick's import";
        server_.emplace();
        if (server_->display().empty()) GTEST_SKIP() << "Xvfb did not start";
    }

    std::string xdotool_, import_;
    std::optional<XServer> server_;
};

} // namespace pixkit::test
