// The chip-selection dialog, offscreen.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "CHipSelectForm.h"
#include "ChipInitSetts.h"

namespace dvt {
namespace {

// Drives the real dialog through its lists, edit and buttons, then checks what reached the shared
// settings. Browsing must leave them alone, OK or a double click applies the choice, and Cancel
// must bring back what a double click replaced. GoogleTest builds a new fixture for each test, so
// no choice carries over.
class ChipDialog : public testing::Test {
protected:
    void SetUp() override { InitChipSettings(*ctx, nullptr); }

    // The series has to be selected first, because that refills the chip list searched next. Each
    // name must match exactly one row. A failed ASSERT leaves only this helper, so the calling
    // test runs on.
    void Choose(TCHipSelectForm& f, const char* seriesName, const char* chip) {
        const auto series = f.ListBoxSeries->findItems(seriesName, Qt::MatchExactly);
        ASSERT_EQ(series.size(), 1);
        f.ListBoxSeries->setCurrentItem(series[0]);
        const auto chips = f.ListBoxChips->findItems(chip, Qt::MatchExactly);
        ASSERT_EQ(chips.size(), 1);
        f.ListBoxChips->setCurrentItem(chips[0]);
    }

    // As a fixture member it outlives the dialogs, which are locals of the test bodies and are
    // built on this context.
    std::unique_ptr<DvtContext> ctx = MakeContext();
};

TEST_F(ChipDialog, ShowsTheSeriesAndTheFirstSeriesChips) {
    TCHipSelectForm f(*ctx);
    f.show();
    EXPECT_EQ(f.windowTitle(), "ATMEL Chip Selection Dialog");
    EXPECT_EQ(f.LabelSeries->text(), "Chip Series Select:   ");
    EXPECT_EQ(f.LabelChips->text(), "Chip Type Select:   ");
    EXPECT_EQ(f.LabelSelected->text(), "Chip Selected: ");
    ASSERT_EQ(f.ListBoxSeries->count(), kChipSeriesCount);
    EXPECT_EQ(f.ListBoxSeries->item(26)->text(), "Touch/EEP Chips");
    EXPECT_EQ(f.ListBoxSeries->currentRow(), 0);
    EXPECT_EQ(f.ListBoxChips->count(), 8);
    EXPECT_EQ(f.ListBoxChips->item(7)->text(), "ATtiny104");
    EXPECT_EQ(f.EditSelChip->text(), "ATtiny4");

    // A new series row refills the chip list and puts its first chip in the edit, without a click
    // on any chip.
    f.ListBoxSeries->setCurrentRow(18);
    EXPECT_EQ(f.ListBoxChips->count(), 45);
    EXPECT_EQ(f.EditSelChip->text(), "ATxmega8E5");
    f.ListBoxChips->setCurrentRow(2);
    EXPECT_EQ(f.EditSelChip->text(), "ATxmega32E5");
    f.hide();

    // Shown again: the lists start over at the first series.
    f.show();
    EXPECT_EQ(f.ListBoxSeries->currentRow(), 0);
    EXPECT_EQ(f.EditSelChip->text(), "ATtiny4");
    EXPECT_TRUE(ctx->ChipSettings.ChipName.empty()) << "browsing writes nothing";
}

TEST_F(ChipDialog, OkShownModallyWritesTheChosenChip) {
    TCHipSelectForm f(*ctx);
    // exec() blocks until the dialog closes, so the clicks are queued beforehand and run once its
    // event loop starts. Called after exec() they would never be reached.
    QTimer::singleShot(0, &f, [&] {
        Choose(f, "XMEGA MCUs", "ATxmega16E5");
        f.BitBtnOK->click();
    });
    ASSERT_EQ(f.exec(), QDialog::Accepted);
    const TChipSettings& s = ctx->ChipSettings;
    EXPECT_EQ(f.SelectedChipName(), "ATxmega16E5");
    EXPECT_EQ(s.ChipName, "ATxmega16E5");
    EXPECT_EQ(s.FamilyCode, famXmega);
    // The row within the series: the first test finds ATxmega8E5 at row 0 and ATxmega32E5 at row
    // 2, with this chip between them.
    EXPECT_EQ(s.ChipIndex, 1);
    EXPECT_EQ(s.AppFlashSize, 16);
    EXPECT_EQ(s.FlashSize, 20);
    EXPECT_EQ(s.EepromSize, 512);
    EXPECT_EQ(s.Fuse6, 0xFE);
}

TEST_F(ChipDialog, OkAppliesATypedNameAtTheListPosition) {
    TCHipSelectForm f(*ctx);
    f.show();
    Choose(f, "ATmega64xx", "ATmega64A");
    // Only the text changes; the list stays on the ATmega64A row. OK therefore pairs the typed
    // name with the index of that row, 1.
    f.EditSelChip->setText("ATmega640");
    f.BitBtnOK->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(ctx->ChipSettings.ChipName, "ATmega640");
    EXPECT_EQ(ctx->ChipSettings.ChipIndex, 1);
    EXPECT_EQ(ctx->ChipSettings.EepromSize, 4096);
    EXPECT_EQ(ctx->ChipSettings.MegaDialogCode, 19);
}

TEST_F(ChipDialog, CancelAfterADoubleClickRestoresTheChipOfBefore) {
    ASSERT_TRUE(SelectChipByName(*ctx, "ATmega128(L)"));
    // A copy, not a reference: the double click below overwrites the settings in place.
    const TChipSettings before = ctx->ChipSettings;
    // What the configuration dialogs set for it, which a choice starts afresh.
    ctx->UserRowImage[5] = 0x12;
    ctx->UserRowDirty = 1;
    ctx->LockRegionBits[3] = 0x80;

    TCHipSelectForm f(*ctx);
    f.show();
    Choose(f, "SAM4Sxx MCUs", "ATSAM4SD32CA-xxx");
    // Emitting the signal stands in for the mouse, so the test doesn't depend on item positions in
    // an offscreen window.
    emit f.ListBoxChips->itemDoubleClicked(f.ListBoxChips->currentItem());
    EXPECT_TRUE(f.isVisible()) << "a double click applies without closing";
    EXPECT_EQ(ctx->ChipSettings.FamilyCode, famSam4S);
    EXPECT_EQ(ctx->ChipSettings.FlashSize, 2048);
    // A choice resets the user row to 0xFF and the lock bits to 0. The values set above, 0x12 and
    // 0x80, differ from both, so the reset here and the restore after Cancel can each be told
    // apart.
    EXPECT_EQ(ctx->UserRowImage[5], 0xFF);
    EXPECT_EQ(ctx->LockRegionBits[3], 0);

    f.BitBtnCancel->click();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    const TChipSettings& s = ctx->ChipSettings;
    EXPECT_EQ(s.ChipName, before.ChipName);
    EXPECT_EQ(s.FamilyCode, before.FamilyCode);
    EXPECT_EQ(s.ChipIndex, before.ChipIndex);
    EXPECT_EQ(s.FlashSize, before.FlashSize);
    EXPECT_EQ(s.FlashPageSize, before.FlashPageSize);
    EXPECT_EQ(s.EepromSize, before.EepromSize);
    EXPECT_EQ(s.FuseHigh, before.FuseHigh);
    EXPECT_EQ(s.FuseExt, before.FuseExt);
    EXPECT_EQ(s.FlashBase, before.FlashBase);
    EXPECT_EQ(s.FlashEnd, before.FlashEnd);
    // The parse results too: a typed name that no rule matches falls back to
    // the chip the units were set up for, not to the declined one.
    EXPECT_EQ(ctx->ChipParse.ParsedFlashSize, 128);
    EXPECT_EQ(ctx->UserRowImage[5], 0x12);
    EXPECT_EQ(ctx->UserRowDirty, 1);
    EXPECT_EQ(ctx->LockRegionBits[3], 0x80);
}

TEST_F(ChipDialog, CancelWithoutAChoiceLeavesTheSettingsAlone) {
    ASSERT_TRUE(SelectChipByName(*ctx, "ATtiny85"));
    TCHipSelectForm f(*ctx);
    f.show();
    Choose(f, "Touch/EEP Chips", "24xx1024");
    ctx->ChipSettings.FuseLow = 0x12;  // changed meanwhile, not by the dialog
    // Nothing was applied, so there is nothing to undo. A dialog that wrote back a snapshot on
    // every cancel would still pass the name check but lose the 0x12.
    f.reject();
    EXPECT_EQ(ctx->ChipSettings.ChipName, "ATtiny85");
    EXPECT_EQ(ctx->ChipSettings.FuseLow, 0x12);
}

}  // namespace
}  // namespace dvt
