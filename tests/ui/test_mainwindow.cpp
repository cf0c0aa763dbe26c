#include <gtest/gtest.h>

#include "DravikT3xMain.h"

namespace dvt {
namespace {

TEST(MainWindow, OpensWithTitleAndFixedSize) {
    auto ctx = MakeContext();
    TDravikATProg w(*ctx);
    w.show();
    EXPECT_EQ(w.windowTitle(), "DravikT36 Flash MCU Programmer");
    EXPECT_EQ(w.size(), QSize(852, 627));
}

}  // namespace
}  // namespace dvt
