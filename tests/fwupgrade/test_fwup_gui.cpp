// The wizard's windows offscreen: start-up on the real libftdi without a
// device, the stand-in refusal, and an upgrade through the real timers.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "AboutFwUpAT.h"
#include "FtdiDevice.h"
#include "MainFwUpAT.h"
#include "ProgFwUpAT.h"
#include "SimLoader.h"

namespace dvt::fwup {
namespace {

// Drives the real Qt forms, once on the libftdi device and once on a fake device with the
// simulated loader behind it. Windows builds the main form with its progress and about forms and
// shows it; the tests then click buttons found by object name and read the log widget and the
// scripted dialogs. Identification needs the event loop to run, while an upgrade or verify is
// complete when click() returns.
struct Windows {
    ScriptedDialogs dialogs;
    TProgressForm* progress = new TProgressForm;
    TAboutForm* about = new TAboutForm;
    TFirmWareUG main;
    Windows(FwUpLink& link, const FirmwareData& fw) : main(link, fw, dialogs, *progress, *about) {
        // The main form takes ownership and deletes both forms. Passing the flags along keeps them
        // separate windows, because setParent without flags would turn them into embedded
        // children.
        progress->setParent(&main, progress->windowFlags());
        about->setParent(&main, about->windowFlags());
        main.show();
    }
    // The object name must stay as it is in the form, since findChild returns null for an unknown
    // name.
    QStringList Log() { return main.findChild<QPlainTextEdit*>("InfoMemo")->toPlainText().split('\n'); }
};

// Needs a machine with no unit attached; the combo box text and the closed device depend on it.
TEST(FwUpWindows, StartUpWithoutADeviceAndTheStandInRefusal) {
    FtdiDevice device;
    FwUpLink link(device, nullptr);
    const FirmwareData& fw = BuiltInFirmware();
    ASSERT_TRUE(fw.standIn);
    Windows w(link, fw);
    EXPECT_EQ(w.main.windowTitle(), "DravikT36 Firmware_V1 Upgrade Wizard - VI39");
    const QStringList log = w.Log();
    ASSERT_GE(log.size(), 7);
    EXPECT_EQ(log[0], " *----------------------------------------------------*");
    EXPECT_EQ(log[3], QString::fromUtf8(" *            更新区 CheckSum 1 = 0x0000              *"));
    EXPECT_EQ(w.main.findChild<QComboBox*>("ComboBoxCOM")->currentText(), QString::fromUtf8("无可用的USB设备"));
    EXPECT_FALSE(device.IsOpen());

    w.main.findChild<QToolButton*>("SpdBtnDownLoad")->click();
    ASSERT_EQ(w.dialogs.shown.size(), 1u);
    EXPECT_EQ(w.dialogs.shown[0].text, kStandInRefusal);
    EXPECT_EQ(w.dialogs.shown[0].kind, MsgKind::Error);
}

TEST(FwUpWindows, UpgradeAndVerifyThroughTheTimers) {
    // the stand-in image on a simulated unit, which it may be written into
    FirmwareData fw = BuiltInFirmware();
    // The sums are taken from the image itself, so that the verify at the end can match.
    fw.expectedSum1 = test::SimLoader::Sum1(fw.image);
    fw.expectedSum2 = test::SimLoader::Sum2(fw.image);
    test::SimLoader loader(fw);
    loader.memory.assign(kImageBytes, 0);
    test::FakeDevice device(&loader);
    FwUpLink link(device, nullptr);
    Windows w(link, fw);
    // Spins the event loop for up to two seconds, so the real identification timer can fire.
    QTRY_VERIFY_WITH_TIMEOUT(w.main.Wizard().DeviceFound(), 2000);
    EXPECT_TRUE(w.main.findChild<QToolButton*>("SpdBtnDownLoad")->isEnabled());

    w.main.findChild<QToolButton*>("SpdBtnDownLoad")->click();
    ASSERT_EQ(w.dialogs.shown.size(), 1u);
    EXPECT_EQ(w.dialogs.shown[0].text, "操作成功！/Operation Success!");
    EXPECT_EQ(w.dialogs.beeps, 1);
    EXPECT_EQ(loader.blockAddresses.size(), 16u);
    EXPECT_TRUE(std::equal(loader.memory.begin(), loader.memory.end(), fw.image.begin()));
    EXPECT_FALSE(w.progress->isVisible());

    w.main.findChild<QToolButton*>("SpdBtnVerify")->click();
    // Boxes accumulate, so the verify result is the second one.
    ASSERT_EQ(w.dialogs.shown.size(), 2u);
    EXPECT_EQ(w.dialogs.shown[1].text, "操作成功！/Operation Success!");
    EXPECT_EQ(w.Log().last(), QString::fromUtf8("操作成功！/Operation Success!"));
}

}  // namespace
}  // namespace dvt::fwup
