#include <gtest/gtest.h>

#include <QApplication>

#include "DravikT3xMain.h"

namespace dvt {
namespace {

TEST(MainWindow, OpensWithTitleAndFixedSize) {
    int argc = 1;
    char arg0[] = "ui_tests";
    char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    auto ctx = MakeContext();
    TDravikATProg w(*ctx);
    w.show();
    EXPECT_EQ(w.windowTitle(), "DravikT36 Flash MCU Programmer");
    EXPECT_EQ(w.size(), QSize(852, 627));
}

}  // namespace
}  // namespace dvt
