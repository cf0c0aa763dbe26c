// The classic AVR configuration dialogs in the running program, offscreen:
// the button opens the chip's dialog, Cancel stores nothing, OK stores what
// the model gives, every showing reloads the controls, the SPIEN warning.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <map>

#include "ClassicAvrDialogs.h"
#include "ConfigDialog.h"
#include "LockRegionDialog.h"
#include "Sam4Dialogs.h"
#include "SamUserRowDialogs.h"
#include "UpdiXmegaDialogs.h"
#include "NumberText.h"
#include "RadioGroup.h"
#include "chipchoice/ProgramFixture.h"
#include "SentFrames.h"
#include "UnitDecode.h"

namespace dvt {
namespace {

// Family codes 0x00 to 0x3F and the lone 0x50 pass; 0x40 to 0x4F and everything from 0x51 up do
// not. Chips() filters the chip table with this, so a change here moves the set of chips and the
// count of 15 dialogs that the tests below expect.
bool IsClassic(std::uint8_t family) { return family < 0x40 || family == 0x50; }

// The first chip of the table that opens each classic dialog, with the
// dialog every classic chip opens.
struct ClassicChips {
    // Keyed by dialog. A chip that resolved to ConfigDialog::None would get a key here too, as
    // nothing filters it out, and the tests that open a dialog for each key would then fail.
    std::map<ConfigDialog, std::string> first;
    std::vector<std::pair<std::string, ConfigDialog>> all;
};

// The list is built on the first call and kept until the process ends, so the tests may hold
// references to its chip names while they end one program and start another.
const ClassicChips& Chips() {
    static const ClassicChips chips = [] {
        ClassicChips c;
        ForEachChosenChip([&](const std::string& name, const TChipSettings& s) {
            // Returning true asks for the next chip. A chip outside the classic families is
            // skipped without ending the walk.
            if (!IsClassic(s.FamilyCode)) return true;
            const ConfigDialog d = ConfigDialogFor(s.FamilyCode, s.MegaDialogCode, name);
            c.all.emplace_back(name, d);
            // emplace leaves an existing key alone, so the chip that comes first in table order
            // stays the dialog's representative.
            c.first.emplace(d, name);
            return true;
        });
        return c;
    }();
    return chips;
}

class ConfigDialogs : public ProgramFixture {
protected:
    // Opens the chip's dialog from the configuration button and runs what the
    // operator does in it; the dialog must be closed by then.
    void OpenAndDo(std::function<void(TConfigDialog&)> operate) {
        // Set only inside the callback and checked after the click. A button that opens nothing,
        // or a modal widget of another type, therefore fails the test instead of passing
        // unnoticed.
        bool ran = false;
        // The callback has to be registered before the click, because the click does not come back
        // until the modal dialog has closed.
        WhenDialogSettles([&] {
            auto* form = qobject_cast<TConfigDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            ran = true;
            operate(*form);
            // An ASSERT that fails inside operate leaves only that function, so the dialog may
            // still be open here. Rejecting it lets the click return; operations that just look at
            // the dialog also rely on this to close it.
            if (form->isVisible()) form->reject();
        });
        W().BitBtnCFG->click();
        EXPECT_TRUE(ran);
    }
    // The record's bytes through the fuse edits, as the operator types them.
    void Type(std::uint8_t lock, std::uint8_t low, std::uint8_t high, std::uint8_t ext) {
        // Two upper-case digits with a prefix, so 5 becomes "0x05". The four characters and the
        // terminator fit the eight bytes of the buffer.
        auto hex = [](std::uint8_t v) {
            char b[8];
            std::snprintf(b, sizeof b, "0x%02X", v);
            return QString(b);
        };
        // This changes only the text of the boxes. The settings follow when the boxes are parsed,
        // which the configuration button does by itself and which a test does through
        // ParseFuseEdits() when it needs the settings before opening the dialog.
        W().EditLockB->setText(hex(lock));
        W().EditFuseLo->setText(hex(low));
        W().EditFuseHi->setText(hex(high));
        W().EditExtFuse->setText(hex(ext));
    }
    // Counts the boxes recorded since the last dialogs.shown.clear(). Both languages count, so a
    // warning in the wrong language still shows up here; the tests that care about the language
    // compare the text separately.
    int Warnings() {
        int n = 0;
        for (const auto& s : dialogs.shown)
            if (s.text == kSpienWarningZh || s.text == kSpienWarningEn) ++n;
        return n;
    }
};

// Moves every control the operator can reach to another state.
void ChangeEverything(TConfigDialog& f) {
    // The dialog's own table drives the walk and each control is found by its object name, so a
    // field added to a table is covered without a change here. A failed ASSERT leaves just this
    // function, and the caller goes on.
    const CfgDialogTable& t = f.Model().Table();
    for (std::size_t i = 0; i < t.fields.size(); ++i) {
        const CfgField& spec = t.fields[i];
        const QString name = QString::fromStdString(spec.name);
        switch (spec.control) {
            case CfgControl::RadioGroup: {
                auto* g = f.findChild<TRadioGroup*>(name);
                ASSERT_NE(g, nullptr) << spec.name;
                // Steps to the next item and wraps: with four items, 3 goes to 0, and -1 for no
                // selection also goes to 0. A group with a single item stays where it is, and an
                // empty group must not get here because of the modulo.
                g->setItemIndex((g->itemIndex() + 1) % g->itemCount());
                break;
            }
            case CfgControl::ComboBox: {
                auto* c = f.findChild<QComboBox*>(name);
                ASSERT_NE(c, nullptr) << spec.name;
                c->setCurrentIndex((c->currentIndex() + 1) % c->count());
                break;
            }
            case CfgControl::CheckBox: {
                auto* c = f.findChild<QCheckBox*>(name);
                ASSERT_NE(c, nullptr) << spec.name;
                c->setChecked(!c->isChecked());
                break;
            }
            case CfgControl::SpinBox: {
                auto* sp = f.findChild<QSpinBox*>(name);
                ASSERT_NE(sp, nullptr) << spec.name;
                // Jumps to an end of the range that differs from the present value: in a range of
                // 0 to 10, 5 goes to 0 and 0 goes to 10. Only a range of one value stays
                // unchanged.
                sp->setValue(sp->value() == sp->minimum() ? sp->maximum() : sp->minimum());
                break;
            }
            case CfgControl::Edit: {
                auto* e = f.findChild<QLineEdit*>(name);
                ASSERT_NE(e, nullptr) << spec.name;
                // The callers that use this text cancel the dialog. SetEverything() presses OK, so
                // it puts another number into the edits first.
                e->setText("0x0BAD");
                break;
            }
            case CfgControl::RadioButtons:
                // Here one field is spread over several buttons, each with its own object name.
                // The first unchecked one is taken: with the first checked the second is chosen,
                // with any other checked the first is. The inner break leaves this loop, the outer
                // one the switch.
                for (const CfgItem& it : spec.items) {
                    auto* b = f.findChild<QRadioButton*>(QString::fromStdString(it.name));
                    ASSERT_NE(b, nullptr) << it.name;
                    if (!b->isChecked()) {
                        b->setChecked(true);
                        break;
                    }
                }
                break;
        }
    }
}

// Every control shows what a fresh load of the record shows.
void ExpectShowsRecord(TConfigDialog& f, const CfgRecord& r, const CfgChipFacts& facts) {
    // The expected values come from a second model over the same table, loaded from the record
    // passed in. The check thus tells whether the widgets agree with the model; it does not tell
    // whether the model reads the record correctly.
    const CfgDialogTable& t = f.Model().Table();
    ConfigDialogModel fresh(t);
    fresh.Load(r, facts);
    for (std::size_t i = 0; i < t.fields.size(); ++i) {
        // A field the model reports as inactive for this chip has no expected value, so whatever
        // its control shows is left unchecked.
        if (!fresh.Active(i)) continue;
        const CfgField& spec = t.fields[i];
        const QString name = QString::fromStdString(spec.name);
        switch (spec.control) {
            case CfgControl::RadioGroup:
                EXPECT_EQ(f.findChild<TRadioGroup*>(name)->itemIndex(), fresh.Item(i)) << t.className << " " << spec.name;
                break;
            case CfgControl::ComboBox:
                EXPECT_EQ(f.findChild<QComboBox*>(name)->currentIndex(), fresh.Item(i)) << spec.name;
                break;
            case CfgControl::CheckBox:
                EXPECT_EQ(f.findChild<QCheckBox*>(name)->isChecked(), fresh.Checked(i)) << spec.name;
                break;
            case CfgControl::Edit:
                EXPECT_EQ(f.findChild<QLineEdit*>(name)->text().toStdString(), fresh.Text(i)) << spec.name;
                break;
            case CfgControl::SpinBox:
                EXPECT_EQ(f.findChild<QSpinBox*>(name)->value(), fresh.Item(i)) << spec.name;
                break;
            case CfgControl::RadioButtons:
                // Item(i) is an index into the field's items, and the item's name is the object
                // name of the button. Only the button that should be on is looked at.
                EXPECT_TRUE(f.findChild<QRadioButton*>(QString::fromStdString(spec.items[std::size_t(fresh.Item(i))].name))
                                ->isChecked())
                    << spec.name;
                break;
        }
    }
}

// Flattens the record and the neighbouring settings into one list of 32-bit values, so that a
// single comparison covers them and a failure prints the whole list. The position in the list is
// what identifies a value: the record's entries come first, then the fields in the order written
// here.
std::vector<std::uint32_t> Snapshot(const TChipSettings& s) {
    const CfgRecord r = ReadCfgRecord(s);
    std::vector<std::uint32_t> v(r.begin(), r.end());
    for (std::uint32_t x : {std::uint32_t(s.Fuse6), std::uint32_t(s.Fuse7), std::uint32_t(s.Fuse8),
                            std::uint32_t(s.ControlFlags), std::uint32_t(s.OptionFlags), std::uint32_t(s.FamilyCode),
                            std::uint32_t(s.ChipIndex), std::uint32_t(s.MegaDialogCode), std::uint32_t(s.FlashSize)})
        v.push_back(x);
    return v;
}

TEST_F(ConfigDialogs, FifteenFormsCreatedOnceInTheirOrder) {
    Start(Edition::Chinese, false);
    // Qt keeps children in the order in which they were added to the parent, so filtering the main
    // window's children gives the creation order of the dialogs. It is read straight after
    // Start(), before any dialog has been opened.
    QObjectList order;
    for (QObject* o : W().children())
        if (qobject_cast<TConfigDialog*>(o)) order << o;
    // The expected order joins four groups: the classic dialogs, the UPDI and XMEGA ones, the SAM
    // user row ones, and SAM4LxCfg at the end. The lock region grids are of another type and are
    // not part of this list.
    std::vector<ConfigDialog> want = ClassicAvrDialogsInCreationOrder();
    for (ConfigDialog d : UpdiXmegaDialogsInCreationOrder()) want.push_back(d);
    for (ConfigDialog d : SamUserRowDialogsInCreationOrder()) want.push_back(d);
    want.push_back(ConfigDialog::SAM4LxCfg);
    // Has to be an ASSERT: the loop indexes both lists with the same counter, and a dialog that is
    // missing or created twice would shift or overrun it.
    ASSERT_EQ(order.size(), qsizetype(want.size()));
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(order[qsizetype(i)], program->ConfigForm(want[i]));
        // The object name is the class name without its first letter, so a class "TAbc" needs the
        // object name "Abc".
        EXPECT_EQ(order[qsizetype(i)]->objectName().toStdString(), std::string(ConfigDialogClassName(want[i])).substr(1));
    }
}

TEST_F(ConfigDialogs, EveryClassicChipOpensItsDialog) {
    Start(Edition::Chinese, false);
    int opened = 0;
    for (const auto& [name, d] : Chips().all) {
        SCOPED_TRACE(name);
        // Choosing comes before the test for None, so chips without a dialog are still chosen once
        // in the running program.
        Choose(name);
        if (d == ConfigDialog::None) continue;
        ASSERT_NE(program->ConfigForm(d), nullptr);
        OpenAndDo([&](TConfigDialog& f) {
            EXPECT_EQ(&f, program->ConfigForm(d));
            // LPAvrCfgSet keeps one fixed caption for the chips it serves; the other captions end
            // with the chip's name and so must be renewed at each showing.
            EXPECT_EQ(f.windowTitle().toStdString(),
                      d == ConfigDialog::LPAvrCfgSet ? "Configuration Setting- AT90PWMx" : "Configuration Setting for " + name);
        });
        ++opened;
    }
    EXPECT_EQ(Chips().first.size(), 15u);  // every classic dialog serves some chip
    // Guards against a loop that passes because hardly any chip got as far as opening a dialog.
    EXPECT_GT(opened, 100);
}

// Cancel after changing everything stores nothing, showing again shows the
// record, and OK without a change stores what the model gives for it.
TEST_F(ConfigDialogs, CancelStoresNothingAndShowingReloads) {
    Start(Edition::English, false);
    for (ConfigDialog d : ClassicAvrDialogsInCreationOrder()) {
        const std::string& chip = Chips().first.at(d);
        SCOPED_TRACE(chip);
        Choose(chip);
        Type(0x3C, 0x65, 0x9D, 0xC3);
        // 0x9F clears bits 5 and 6, then 0x20 sets bit 5, so 0xFF becomes 0xBF and 0x00 becomes
        // 0x20. The other bits stay as the chip choice left them.
        S().ChipFlags = std::uint8_t((S().ChipFlags & 0x9F) | 0x20);
        S().Lock16 = 0x1F00;
        // Moves the typed text into the settings before the snapshot is taken. The button parses
        // the same boxes when it opens the dialog, and without this step that parsing would look
        // like a change made by Cancel.
        program->Options().ParseFuseEdits();
        const auto before = Snapshot(S());
        const CfgChipFacts facts = CfgFactsOf(Ctx(), chip);

        OpenAndDo([&](TConfigDialog& f) {
            ExpectShowsRecord(f, ReadCfgRecord(Ctx()), facts);
            // Every field is moved first, so a control that writes straight to the settings, or a
            // dialog that keeps its state after Cancel, is caught by the snapshot or by the next
            // showing.
            ChangeEverything(f);
            f.CancelButton()->click();
        });
        EXPECT_EQ(Snapshot(S()), before);

        OpenAndDo([&](TConfigDialog& f) {
            ExpectShowsRecord(f, ReadCfgRecord(Ctx()), facts);
            // What OK should store is worked out from the settings before the click, since the
            // click overwrites the very record the fresh model is loaded from.
            ConfigDialogModel fresh(f.Model().Table());
            fresh.Load(ReadCfgRecord(S()), facts);
            const auto want = fresh.Commit();
            f.OkButton()->click();
            EXPECT_FALSE(f.isVisible());
            const CfgRecord got = ReadCfgRecord(S());
            // Bit k of written says whether the model stores byte k, and only those bytes are
            // compared. Lock16 is compared over 16 bits and the others over 8, as wide as the
            // settings keep them: a model value of 0x1FF in a byte field is expected back as 0xFF.
            for (std::size_t k = 0; k < kCfgByteCount; ++k)
                if ((want.written >> k) & 1u)
                    EXPECT_EQ(got[k], want.record[k] & (CfgByte(k) == CfgByte::Lock16 ? 0xFFFFu : 0xFFu))
                        << CfgByteName(CfgByte(k));
        });
        // The main window shows what OK stored.
        if (!W().EditFuseLo->isHidden())
            EXPECT_EQ(W().EditFuseLo->text().toStdString().substr(2), [&] {
                // The box holds the prefix and two upper-case digits, so after substr(2) the text
                // "0x65" is compared as "65". Chips that hide the low fuse box skip this check.
                char b[8];
                std::snprintf(b, sizeof b, "%02X", S().FuseLow);
                return std::string(b);
            }());
    }
}

TEST_F(ConfigDialogs, SpienWarningOnShowFollowsTheEdition) {
    // A classic dialog that is not listed here has to open without a warning, which the loop
    // checks through the missing key.
    const std::map<ConfigDialog, int> warns = {
        {ConfigDialog::Cfg03ATmg48x, 1},  {ConfigDialog::Cfg05Atmg164x, 1}, {ConfigDialog::Cfg07Atmg165x, 1},
        {ConfigDialog::Cfg11AtmgXxU2, 1}, {ConfigDialog::Cfg13ATmgXxM1, 1}, {ConfigDialog::Cfg00Atmg8x, 1},
        {ConfigDialog::Cfg09Atmg16x, 1},
    };
    for (Edition e : {Edition::English, Edition::Chinese}) {
        Start(e, false);
        for (ConfigDialog d : ClassicAvrDialogsInCreationOrder()) {
            const std::string& chip = Chips().first.at(d);
            SCOPED_TRACE(chip);
            Choose(chip);
            Type(0xFF, 0x62, 0xFF, 0xFF);  // SPIEN unprogrammed
            // Clearing just before the click keeps boxes from the chip choice out of the count and
            // makes back() refer to this showing.
            dialogs.shown.clear();
            OpenAndDo([](TConfigDialog&) {});
            const int want = warns.count(d) ? 1 : 0;
            EXPECT_EQ(Warnings(), want);
            if (want)
                EXPECT_EQ(dialogs.shown.back().text, e == Edition::English ? kSpienWarningEn : kSpienWarningZh);
            // The group already shows item 1: the next showing turns nothing.
            dialogs.shown.clear();
            OpenAndDo([](TConfigDialog&) {});
            EXPECT_EQ(Warnings(), 0);
            // 0xDF differs from 0xFF in bit 5 alone, which programs SPIEN in the high byte. The
            // group then turns back to item 0, and that change has to be silent.
            Type(0xFF, 0x62, 0xDF, 0xFF);
            OpenAndDo([](TConfigDialog&) {});
            EXPECT_EQ(Warnings(), 0);
        }
        // Ends the running program before the loop starts the next one in the other language.
        program.reset();
    }
}

// An operator's choice of "1 : Disabled" warns only where a handler is bound;
// the AT90PWM and HVB groups are enabled and silent.
TEST_F(ConfigDialogs, SpienChoiceWarnsOnlyWhereBound) {
    Start(Edition::English, false);
    for (auto [d, want] : {std::pair{ConfigDialog::LPAvrCfgSet, 0}, std::pair{ConfigDialog::Cfg15AtmgXHB, 0},
                           std::pair{ConfigDialog::Cfg07Atmg165x, 1}}) {
        Choose(Chips().first.at(d));
        // With both bytes at zero the group opens on item 0, so the showing is silent and the
        // later step to item 1 is a real change.
        Type(0xFF, 0x00, 0x00, 0xFF);  // SPIEN programmed in either byte
        dialogs.shown.clear();
        OpenAndDo([&](TConfigDialog& f) {
            auto* g = f.findChild<TRadioGroup*>("RadioGrpSPIE");
            ASSERT_NE(g, nullptr);
            // Where the warning is bound the group is disabled for the operator. setItemIndex()
            // still works on a disabled group, which lets the test reach the handler all the same.
            EXPECT_EQ(g->isEnabled(), want == 0);
            EXPECT_EQ(Warnings(), 0);
            g->setItemIndex(1);
            EXPECT_EQ(Warnings(), want);
        });
    }
}

// The warning of a showing comes once the dialog stands on the screen at its
// full size, over it: raised inside the showing, it left the dialog a
// 100x30 sliver behind the box.
TEST_F(ConfigDialogs, SpienWarningComesOverTheDialogAtItsFullSize) {
    for (Edition e : {Edition::English, Edition::Chinese}) {
        Start(e, false);
        for (ConfigDialog d : {ConfigDialog::Cfg03ATmg48x, ConfigDialog::Cfg05Atmg164x, ConfigDialog::Cfg07Atmg165x,
                               ConfigDialog::Cfg11AtmgXxU2, ConfigDialog::Cfg13ATmgXxM1, ConfigDialog::Cfg00Atmg8x,
                               ConfigDialog::Cfg09Atmg16x}) {
            for (const std::string& chip : {Chips().first.at(d), std::string("ATmega328P")}) {
                // The extra chip belongs to Cfg03ATmg48x only; with any other dialog in the outer
                // loop it is skipped, since choosing it would open a different form.
                if (chip == "ATmega328P" && d != ConfigDialog::Cfg03ATmg48x) continue;
                SCOPED_TRACE(chip);
                Choose(chip);
                QSize full, least;
                Type(0xFF, 0x62, 0xDF, 0xFF);  // SPIEN programmed: no warning
                // A showing without a warning gives the reference size that the showing with the
                // warning is measured against.
                OpenAndDo([&](TConfigDialog& f) {
                    full = f.size();
                    least = f.minimumSizeHint();
                });
                ASSERT_TRUE(full.isValid());
                // expandedTo() takes the larger value on each axis, so the equality holds only
                // when the dialog is at least as large as its contents ask. A 400x300 dialog that
                // needs 380x310 would give 400x310 and fail.
                EXPECT_EQ(full.expandedTo(least), full);

                Type(0xFF, 0x62, 0xFF, 0xFF);
                dialogs.shown.clear();
                bool onScreen = false, over = false;
                QSize atWarning;
                // Runs while the warning is up and only notes what it sees; the expectations
                // follow after the dialog has closed. It must not be set earlier, or a box from
                // the reference showing could fill in the values.
                dialogs.whileOpen = [&](const ScriptedDialogs::Shown&) {
                    auto* form = program->ConfigForm(d);
                    // windowHandle() is null until the native window exists, so it is tested
                    // before it is used. Both the widget and its window have to be visible.
                    onScreen = form->isVisible() && form->windowHandle() && form->windowHandle()->isVisible();
                    over = QApplication::activeModalWidget() == form;
                    atWarning = form->size();
                };
                QSize after;
                OpenAndDo([&](TConfigDialog& f) { after = f.size(); });
                // The callback holds references to locals of this loop pass, so it has to be
                // removed before they go out of scope.
                dialogs.whileOpen = nullptr;
                EXPECT_EQ(Warnings(), 1);
                EXPECT_TRUE(onScreen);
                EXPECT_TRUE(over);
                EXPECT_EQ(atWarning, full);
                EXPECT_EQ(after, full);
            }
        }
        program.reset();
    }
}

// A calibration address that is not a number: the error names the text, the
// dialog stays open and nothing is stored.
TEST_F(ConfigDialogs, BadCalibrationAddressKeepsTheDialogOpen) {
    Start(Edition::English, false);
    Choose(Chips().first.at(ConfigDialog::Cfg00Atmg8x));
    Type(0x3F, 0xE1, 0xD9, 0xFF);
    // Brings the settings level with the typed boxes, so the snapshot below can differ only
    // through what the dialog does.
    program->Options().ParseFuseEdits();
    const auto before = Snapshot(S());
    OpenAndDo([&](TConfigDialog& f) {
        auto* clb = f.findChild<QCheckBox*>("CheckBoxClb");
        auto* addr = f.findChild<QLineEdit*>("EditCalbAddr");
        ASSERT_TRUE(clb && addr);
        // The address box and the memory choice are usable only while the calibration box is
        // checked.
        EXPECT_FALSE(addr->isEnabled());
        clb->setChecked(true);
        EXPECT_TRUE(addr->isEnabled());
        EXPECT_TRUE(f.findChild<QRadioButton*>("RadioBtnClbEM")->isEnabled());
        addr->setText("12a");
        // The failed OK must leave the whole snapshot untouched, not just the address, so nothing
        // may be stored before the text has been converted.
        f.OkButton()->click();
        EXPECT_TRUE(f.isVisible());
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_EQ(dialogs.shown.back().text, "'12a' is not a valid integer value");
        EXPECT_EQ(Snapshot(S()), before);
        // The text is read as decimal: 256 is 0x0100, the value expected in Lock16 below. The same
        // dialog is used on, which shows that it still works after the error.
        addr->setText("256");
        f.OkButton()->click();
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(S().Lock16, 0x0100);
    // Bit 5 of ChipFlags carries the checked calibration box. The lock byte typed as 0x3F comes
    // back from this dialog as 0xFF.
    EXPECT_EQ(S().ChipFlags & 0x20, 0x20);
    EXPECT_EQ(S().LockByte, 0xFF);
}

TEST_F(ConfigDialogs, PagesAsTheChipAsks) {
    Start(Edition::Chinese, false);
    // Showing turns to the first page; the AT90PWM dialog keeps the last one.
    Choose(Chips().first.at(ConfigDialog::Cfg05Atmg164x));
    OpenAndDo([](TConfigDialog& f) {
        EXPECT_EQ(f.Pages()->currentIndex(), 0);
        // Leaves the dialog on another page, so the next showing can prove that it goes back to
        // the first one.
        f.Pages()->setCurrentIndex(3);
    });
    OpenAndDo([](TConfigDialog& f) { EXPECT_EQ(f.Pages()->currentIndex(), 0); });
    Choose(Chips().first.at(ConfigDialog::LPAvrCfgSet));
    OpenAndDo([](TConfigDialog& f) {
        EXPECT_EQ(f.Pages()->tabText(f.Pages()->currentIndex()), "Fuse Low Byte");
        EXPECT_TRUE(f.findChild<QPushButton*>("BitBtn1"));
        // The page is left at 1 and must still be 1 at the next showing, unlike in the dialog
        // above.
        f.Pages()->setCurrentIndex(1);
    });
    OpenAndDo([](TConfigDialog& f) { EXPECT_EQ(f.Pages()->currentIndex(), 1); });

    // The extended-fuse page of the bit-by-bit dialog follows ChipFlags bit 0.
    Choose(Chips().first.at(ConfigDialog::CfgATtinyXx));
    for (bool ext : {false, true}) {
        // Set directly in the settings after the chip choice. The operators work on int, so the
        // result is cast back to a byte: 0x20 gives 0x21 with the page and 0x20 without it.
        S().ChipFlags = std::uint8_t(ext ? S().ChipFlags | 1 : S().ChipFlags & ~1);
        OpenAndDo([ext](TConfigDialog& f) {
            EXPECT_EQ(f.Pages()->isTabVisible(1), ext);
            EXPECT_FALSE(f.findChild<TRadioGroup*>("RdoRgpFHB5")->isEnabled());
        });
    }
}

// A page the chip hides is out of reach: Ctrl+Tab, Ctrl+Shift+Tab and the
// tab bar's keys pass over it (the ATmega16 dialog once showed the hidden
// "Extended Fuse Byte" page with live controls).
TEST_F(ConfigDialogs, HiddenPagesAreOutOfReachOfTheKeys) {
    Start(Edition::English, false);
    struct Case {
        ConfigDialog d;
        // Has to run after Choose(), because choosing a chip loads its defaults over the settings
        // changed here.
        std::function<void()> hide;  // what makes the chip hide a page
    };
    const Case cases[] = {
        {ConfigDialog::Cfg09Atmg16x, [this] { S().ChipFlags &= std::uint8_t(~1u); }},
        {ConfigDialog::CfgATtinyXx, [this] { S().ChipFlags &= std::uint8_t(~1u); }},
        {ConfigDialog::CfgATMegaXx, [this] {
             // This case clears two settings, the flag bit and Fuse8. The loop below does not care
             // which page goes away, only that at least one does.
             S().ChipFlags &= std::uint8_t(~1u);
             S().Fuse8 = 0;
         }},
    };
    for (const Case& c : cases) {
        const std::string& chip = Chips().first.at(c.d);
        SCOPED_TRACE(chip);
        Choose(chip);
        c.hide();
        OpenAndDo([&](TConfigDialog& f) {
            QTabWidget* tabs = f.Pages();
            int hidden = 0;
            for (int i = 0; i < tabs->count(); ++i) hidden += tabs->isTabVisible(i) ? 0 : 1;
            // Without a hidden page the key checks below would pass whatever the dialog does.
            ASSERT_GT(hidden, 0);
            // Puts the focus on the first control of the page that can take it by Tab, so that the
            // keys start inside the page and travel up to the tab widget. The assertion after the
            // loop catches a page without such a control.
            for (QWidget* c : tabs->currentWidget()->findChildren<QWidget*>())
                if ((c->focusPolicy() & Qt::TabFocus) && c->isVisibleTo(&f) && c->isEnabled()) {
                    c->setFocus();
                    break;
                }
            ASSERT_TRUE(tabs->currentWidget()->isAncestorOf(QApplication::focusWidget()));
            // Twice as many presses as pages take the selection round past both ends. The focus
            // widget is asked for again at each press, since turning the page moves the focus.
            for (int i = 0; i < 2 * tabs->count(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
                EXPECT_TRUE(tabs->isTabVisible(tabs->currentIndex())) << "Ctrl+Tab reached " << tabs->currentIndex();
            }
            for (int i = 0; i < 2 * tabs->count(); ++i) {
                // Qt reports Tab with Shift as the separate key Backtab, so that key is sent
                // together with both modifiers.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
                EXPECT_TRUE(tabs->isTabVisible(tabs->currentIndex())) << "Ctrl+Shift+Tab reached " << tabs->currentIndex();
            }
            tabs->tabBar()->setFocus();
            for (int i = 0; i < 2 * tabs->count(); ++i) {
                // The first half of the presses goes right and the second half left, so with four
                // pages presses 0 to 3 push against the right end and 4 to 7 against the left one.
                QTest::keyClick(tabs->tabBar(), i < tabs->count() ? Qt::Key_Right : Qt::Key_Left);
                EXPECT_TRUE(tabs->isTabVisible(tabs->currentIndex())) << "the arrows reached " << tabs->currentIndex();
            }
            // Hiding alone is not enough: a hidden tab must be disabled as well, so the tab bar
            // does not select it.
            for (int i = 0; i < tabs->count(); ++i)
                if (!tabs->isTabVisible(i)) EXPECT_FALSE(tabs->tabBar()->isTabEnabled(i));
        });
    }
}

}  // namespace
}  // namespace dvt

namespace dvt {
namespace {

// The first chip of the table that opens d.
std::string FirstChipOf(ConfigDialog d) {
    // Stays empty when no chip opens the dialog, which callers check with an ASSERT where it
    // matters. Unlike Chips() this looks at all families, and it walks the table anew at each
    // call, stopping at the first match by returning false.
    std::string first;
    ForEachChosenChip([&](const std::string& name, const TChipSettings& s) {
        if (ConfigDialogFor(s.FamilyCode, s.MegaDialogCode, name) != d) return true;
        first = name;
        return false;
    });
    return first;
}

// What a dialog may store, gathered in one value. The defaulted comparison covers each member, so
// a field added here takes part once Take() fills it. The tests compare with == inside
// EXPECT_TRUE, so a failure does not tell which part differs.
struct Everything {
    std::vector<std::uint32_t> settings;
    std::array<std::uint8_t, 16> row{};
    std::array<std::uint8_t, kLockRegionBitsSize> regions{};
    std::uint8_t dirty = 0;
    bool operator==(const Everything&) const = default;
};

Everything Take(const DvtContext& c) {
    Everything e;
    e.settings = Snapshot(c.ChipSettings);
    e.settings.push_back(c.ChipSettings.Lock16);
    // Only the first 16 bytes of the user row take part; a change further on in the image would
    // not be noticed.
    std::copy_n(c.UserRowImage.begin(), 16, e.row.begin());
    e.regions = c.LockRegionBits;
    e.dirty = c.UserRowDirty;
    return e;
}

// Cancel after changing every control leaves the record, the user row, the
// lock regions and the dirty flag byte for byte; OK without a change stores
// what a fresh model gives.
TEST_F(ConfigDialogs, TableDialogsCancelKeepsEverythingAndOkStoresTheModel) {
    Start(Edition::English, false);
    // Covers the table-driven dialogs outside the classic ones. The lock region grids are not
    // TConfigDialog objects, so OpenAndDo() cannot open them; they have tests of their own below.
    std::vector<ConfigDialog> all = UpdiXmegaDialogsInCreationOrder();
    for (ConfigDialog d : SamUserRowDialogsInCreationOrder()) all.push_back(d);
    all.push_back(ConfigDialog::SAM4LxCfg);
    for (ConfigDialog d : all) {
        const std::string chip = FirstChipOf(d);
        ASSERT_FALSE(chip.empty()) << ConfigDialogClassName(d);
        SCOPED_TRACE(chip);
        Choose(chip);
        program->Options().ParseFuseEdits();  // what the button takes first from the XMEGA fuse boxes
        const Everything before = Take(Ctx());
        OpenAndDo([&](TConfigDialog& f) {
            EXPECT_EQ(&f, program->ConfigForm(d));
            ExpectShowsRecord(f, ReadCfgRecord(Ctx()), CfgFactsOf(Ctx(), chip));
            ChangeEverything(f);
            f.CancelButton()->click();
        });
        EXPECT_TRUE(Take(Ctx()) == before);
        OpenAndDo([&](TConfigDialog& f) {
            ExpectShowsRecord(f, ReadCfgRecord(Ctx()), CfgFactsOf(Ctx(), chip));
            ConfigDialogModel fresh(f.Model().Table());
            // As with the classic dialogs, the expected bytes are worked out before the click.
            // Here the record is read from the whole context, because these dialogs also store
            // outside the chip settings.
            fresh.Load(ReadCfgRecord(Ctx()), CfgFactsOf(Ctx(), chip));
            const auto want = fresh.Commit();
            f.OkButton()->click();
            EXPECT_FALSE(f.isVisible());
            const CfgRecord got = ReadCfgRecord(Ctx());
            for (std::size_t k = 0; k < kCfgByteCount; ++k)
                if ((want.written >> k) & 1u) {
                    EXPECT_EQ(got[k], want.record[k] & (CfgByte(k) == CfgByte::Lock16 ? 0xFFFFu : 0xFFu))
                        << CfgByteName(CfgByte(k));
                }
        });
    }
}

TEST_F(ConfigDialogs, UpdiGroupTitlesFollowTheWorkingCopy) {
    Start(Edition::English, false);
    Choose(FirstChipOf(ConfigDialog::CfgXTinyXxx));
    // Index 3 replaces the low four bits and leaves the high ones: 0x5A becomes 0x53. The title
    // shows the new value at once, while the settings keep 0x5A until OK.
    S().FuseLow = 0x5A;
    OpenAndDo([&](TConfigDialog& f) {
        auto* box = f.findChild<QGroupBox*>("GroupBoxWDT");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), "WDTCFG=0x5A");
        f.findChild<QComboBox*>("ComBoxWDTP")->setCurrentIndex(3);
        EXPECT_EQ(box->title(), "WDTCFG=0x53");
        EXPECT_EQ(S().FuseLow, 0x5A);
        f.OkButton()->click();
    });
    EXPECT_EQ(S().FuseLow, 0x53);
}

TEST_F(ConfigDialogs, XmegaBadJtagUserIdKeepsTheDialogOpenAndStoresNothing) {
    Start(Edition::English, false);
    Choose(FirstChipOf(ConfigDialog::XMegaXx));
    OpenAndDo([&](TConfigDialog& f) {
        // Taken with the dialog already open, so that what the button parses from the fuse boxes
        // on the way is part of it.
        const Everything before = Take(Ctx());
        // A valid change is left pending beside the bad text. If OK stored field by field, this
        // one would already be in the settings when the text is refused, and the comparison below
        // would show it.
        f.findChild<TRadioGroup*>("RadioGrpLB")->setItemIndex(0);
        f.findChild<QLineEdit*>("EditFBID")->setText("12a");
        dialogs.shown.clear();
        f.OkButton()->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(dialogs.shown.size(), 1u);
        EXPECT_TRUE(Take(Ctx()) == before);
        // The dollar sign marks a hexadecimal number here: "$FF" arrives in FuseLow as 0xFF, and
        // item 0 of the lock group as two zero bits at the bottom of LockByte.
        f.findChild<QLineEdit*>("EditFBID")->setText("$FF");
        f.OkButton()->click();
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(S().FuseLow, 0xFF);
    EXPECT_EQ(S().LockByte & 3, 0);
}

}  // namespace
}  // namespace dvt

namespace dvt {
namespace {

// A change rule marks the user row for programming only when OK stores it.
TEST_F(ConfigDialogs, SamRowDirtyOnlyOnOkAfterAChange) {
    Start(Edition::English, false);
    Choose(FirstChipOf(ConfigDialog::SAMCxCfg));
    // The row is written straight into the context with the dirty flag cleared, so any flag seen
    // later was set by the dialog. The second byte, 0x88, is the one the test follows.
    const std::array<std::uint8_t, 8> row = {0xFF, 0x88, 0xA0, 0xB2, 0xBB, 0xF8, 0xFF, 0xFF};
    std::copy(row.begin(), row.end(), Ctx().UserRowImage.begin());
    Ctx().UserRowDirty = 0;
    OpenAndDo([&](TConfigDialog& f) {
        auto* line = f.findChild<QLineEdit*>("EditUSRB");
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), "0xFF 0x88 0xA0 0xB2 0xBB 0xF8 0xFF 0xFF ");
        // Index 1 sets bit 6 of the second byte, 0x88 to 0xC8, and the line with the row's bytes
        // follows while the dialog is open. The text ends with a space, which the comparison
        // includes.
        f.findChild<QComboBox*>("ComBoVDDEN")->setCurrentIndex(1);
        EXPECT_EQ(line->text(), "0xFF 0xC8 0xA0 0xB2 0xBB 0xF8 0xFF 0xFF ");
        f.CancelButton()->click();
    });
    EXPECT_EQ(Ctx().UserRowDirty, 0);
    EXPECT_EQ(Ctx().UserRowImage[1], 0x88);
    // OK without a change must leave the flag at 0, so the flag cannot simply follow the OK
    // button.
    OpenAndDo([&](TConfigDialog& f) { f.OkButton()->click(); });
    EXPECT_EQ(Ctx().UserRowDirty, 0);
    OpenAndDo([&](TConfigDialog& f) {
        // Item 0 here also proves that the change cancelled two showings ago did not survive in
        // the dialog.
        EXPECT_EQ(f.findChild<QComboBox*>("ComBoVDDEN")->currentIndex(), 0);
        f.findChild<QComboBox*>("ComBoVDDEN")->setCurrentIndex(1);
        f.OkButton()->click();
    });
    EXPECT_EQ(Ctx().UserRowDirty, 1);
    EXPECT_EQ(Ctx().UserRowImage[1], 0xC8);
    EXPECT_TRUE(W().findChild<QCheckBox*>("ChkBoxErsUsr")->isChecked());  // the view follows the flag
}

}  // namespace
}  // namespace dvt

namespace dvt {
namespace {

class LockRegionDialogs : public ConfigDialogs {
protected:
    // Does for the grid dialogs what OpenAndDo() does for the others. They are of another type,
    // for which the cast in OpenAndDo() would give null, and the program looks them up through
    // LockRegionForm().
    void OpenGrid(ConfigDialog d, std::function<void(TLockRegionDialog&)> operate) {
        bool ran = false;
        WhenDialogSettles([&] {
            auto* form = qobject_cast<TLockRegionDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form, program->LockRegionForm(d));
            ran = true;
            operate(*form);
            if (form->isVisible()) form->reject();
        });
        W().BitBtnCFG->click();
        EXPECT_TRUE(ran);
    }
    // Cells by the grid's own coordinates: row and column 0 are the fixed
    // header row and column.
    static void DoubleClick(TLockRegionDialog& f, int column, int row) {
        // Grid coordinates count the headers, QTableWidget indices do not, hence the minus one on
        // both. The handler is called directly and acts on the current cell, so that cell must be
        // set first.
        f.Grid()->setCurrentCell(row - 1, column - 1);
        f.LockBitsSetDblClick();
    }
    static QString Cell(TLockRegionDialog& f, int column, int row) {
        // Row 0 is looked at first, so both coordinates must not be 0 together: the corner has no
        // header item to read.
        if (row == 0) return f.Grid()->horizontalHeaderItem(column - 1)->text();
        if (column == 0) return f.Grid()->verticalHeaderItem(row - 1)->text();
        return f.Grid()->item(row - 1, column - 1)->text();
    }
};

TEST_F(LockRegionDialogs, GridEditsACopyThatOkStores) {
    Start(Edition::English, false);
    const std::string chip = FirstChipOf(ConfigDialog::SAM4SxCfg);
    ASSERT_FALSE(chip.empty());
    Choose(chip);
    // The grid has one row for each 64 units of FlashSize, so 1024 gives the 16 rows expected
    // below, numbered B0 to B15.
    S().FlashSize = 1024;
    Ctx().LockRegionBits.fill(0);
    OpenGrid(ConfigDialog::SAM4SxCfg, [&](TLockRegionDialog& f) {
        EXPECT_EQ(f.windowTitle().toStdString(), W().MCUNameEdit->text().toStdString() + " Configure Setting");
        EXPECT_EQ(f.Grid()->rowCount(), 16);
        EXPECT_EQ(Cell(f, 0, 16), "Lock B15");
        EXPECT_EQ(Cell(f, 6, 0), "b5");
        DoubleClick(f, 6, 4);
        EXPECT_EQ(Cell(f, 6, 4), "Lock");
        // A bulk change comes on top of the single one, so Cancel has both to throw away.
        f.BtnLockClick();
        f.CancelButton()->click();
    });
    for (std::uint8_t b : Ctx().LockRegionBits) EXPECT_EQ(b, 0) << "Cancel keeps the bits";
    OpenGrid(ConfigDialog::SAM4SxCfg, [&](TLockRegionDialog& f) {
        EXPECT_EQ(Cell(f, 6, 4), "UnLock");
        DoubleClick(f, 6, 4);
        f.OkButton()->click();
    });
    // Row 4 is byte 3 and column 6 is bit 5, so the one locked cell ends up as 0x20 in that byte.
    EXPECT_EQ(Ctx().LockRegionBits[3], 0x20);
}

TEST_F(LockRegionDialogs, LockAllCoversEveryByteOnOk) {
    Start(Edition::English, false);
    const std::string chip = FirstChipOf(ConfigDialog::SAMG5xCfg);
    ASSERT_FALSE(chip.empty());
    Choose(chip);
    // 512 gives 8 rows, yet the checks below run over the whole array: both bulk buttons act on
    // all the bytes and not just on those the grid shows.
    S().FlashSize = 512;
    OpenGrid(ConfigDialog::SAMG5xCfg, [&](TLockRegionDialog& f) {
        EXPECT_EQ(f.Grid()->rowCount(), 8);
        f.BtnLockClick();
        f.OkButton()->click();
    });
    for (std::uint8_t b : Ctx().LockRegionBits) EXPECT_EQ(b, 0xFF);
    OpenGrid(ConfigDialog::SAMG5xCfg, [&](TLockRegionDialog& f) {
        f.BtnUnLockClick();
        f.OkButton()->click();
    });
    for (std::uint8_t b : Ctx().LockRegionBits) EXPECT_EQ(b, 0x00);
}

// Enter confirms what is shown: OK is the default, and neither "Lock ALL" nor
// "Unlock ALL" turns into one with the focus ("Lock ALL" once locked every
// region). A focused Cancel still cancels.
TEST_F(LockRegionDialogs, EnterConfirmsWithOk) {
    Start(Edition::English, false);
    for (ConfigDialog d : {ConfigDialog::SAM4SxCfg, ConfigDialog::SAMG5xCfg}) {
        Choose(FirstChipOf(d));
        // The empty name leaves the focus where the showing put it, which is how an operator finds
        // the dialog.
        for (const char* focus : {"", "LockBitsSet", "BtnLock", "BtnUnLock", "BitBtnCancel", "BitBtnOK"}) {
            SCOPED_TRACE(std::string(ConfigDialogClassName(d)) + " focus on " + focus);
            Ctx().LockRegionBits.fill(0);
            // Bits 2 and 5 of one byte are set and the rest is clear, so locking all and unlocking
            // all would both change the array. Nothing is edited in the dialog, so OK and Cancel
            // alike must leave it as it was.
            Ctx().LockRegionBits[1] = 0x24;
            const auto before = Ctx().LockRegionBits;
            OpenGrid(d, [&](TLockRegionDialog& f) {
                EXPECT_TRUE(f.OkButton()->isDefault());
                for (const char* all : {"BtnLock", "BtnUnLock"}) {
                    auto* b = f.findChild<QPushButton*>(all);
                    ASSERT_NE(b, nullptr);
                    EXPECT_FALSE(b->isDefault() || b->autoDefault()) << all;
                }
                if (*focus) f.findChild<QWidget*>(focus)->setFocus();
                // The key goes to the widget with the focus, or to the dialog itself when there is
                // none, as a null target cannot take it.
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &f, Qt::Key_Return);
                EXPECT_FALSE(f.isVisible());
                EXPECT_EQ(f.result(), std::string(focus) == "BitBtnCancel" ? QDialog::Rejected : QDialog::Accepted);
            });
            EXPECT_EQ(Ctx().LockRegionBits, before);
        }
    }
}

// The header row (b0..b7) and column (Lock Bxx) are fixed: they stand outside
// the scrolling cells and no click selects them; the grid shows as many rows
// as the screen has room for.
TEST_F(LockRegionDialogs, FixedHeadersAndRowsAsTheScreenAllows) {
    Start(Edition::English, false);
    Choose(FirstChipOf(ConfigDialog::SAM4SxCfg));
    // These sizes give 32, 8 and 2 rows: more than the grid has to show at once, just as many, and
    // hardly any.
    for (int flash : {2048, 512, 128}) {
        S().FlashSize = std::uint16_t(flash);
        OpenGrid(ConfigDialog::SAM4SxCfg, [&](TLockRegionDialog& f) {
            QTableWidget* g = f.Grid();
            const int rows = flash / 64;
            ASSERT_EQ(g->rowCount(), rows);
            ASSERT_EQ(g->columnCount(), 8);
            for (QHeaderView* h : {g->horizontalHeader(), g->verticalHeader()}) {
                EXPECT_TRUE(h->isVisibleTo(&f));
                EXPECT_FALSE(h->sectionsClickable());
            }
            EXPECT_FALSE(g->isCornerButtonEnabled());
            // Outside the viewport: the cells scroll under them.
            EXPECT_LE(g->horizontalHeader()->geometry().bottom(), g->viewport()->geometry().top());
            EXPECT_LE(g->verticalHeader()->geometry().right(), g->viewport()->geometry().left());
            // The clicks go to the viewport of each header, the child widget that receives the
            // mouse. They land five pixels inside the first row's and the third column's section,
            // away from the borders where sections are resized.
            QTest::mouseClick(g->verticalHeader()->viewport(), Qt::LeftButton, {},
                              QPoint(5, g->verticalHeader()->sectionViewportPosition(0) + 5));
            QTest::mouseClick(g->horizontalHeader()->viewport(), Qt::LeftButton, {},
                              QPoint(g->horizontalHeader()->sectionViewportPosition(2) + 5, 5));
            EXPECT_TRUE(g->selectedItems().isEmpty());
            // Every row when they fit, else well over eight.
            const int shown = g->viewport()->height() / g->verticalHeader()->defaultSectionSize();
            // With 32 rows at least 9 must be in view, with 8 or 2 rows all of them.
            EXPECT_GE(shown, std::min(rows, 9));
            // Every column without scrolling sideways, every row name whole.
            EXPECT_GE(g->viewport()->width(), 8 * g->horizontalHeader()->defaultSectionSize());
            const QFontMetrics fm(g->verticalHeader()->font());
            EXPECT_GT(g->verticalHeader()->width(), fm.horizontalAdvance("Lock B31"));
        });
    }
}

// Where a dialog stands after its showing has settled: at least as large as
// its contents ask, and on each axis inside the screen's free area, centred
// over the main window as far as the area lets it (a dialog larger than the
// area starts at its edge: the offscreen screen is 800 pixels wide).
void ExpectFittedAndCentred(const QWidget& dialog, const QWidget& owner) {
    ASSERT_NE(dialog.screen(), nullptr);
    EXPECT_EQ(dialog.size().expandedTo(dialog.minimumSizeHint()), dialog.size());
    const QRect room = dialog.screen()->availableGeometry();
    // The frame includes the title bar and borders, so those have to fit the free area too, while
    // the size check above deals with the contents alone.
    const QRect frame = dialog.frameGeometry();
    const QPoint centre = owner.geometry().center();
    auto axis = [](const char* name, int start, int length, int middle, int roomStart, int roomLength) {
        SCOPED_TRACE(std::string(name) + ": " + std::to_string(start) + " + " + std::to_string(length) + " in " +
                     std::to_string(roomStart) + " + " + std::to_string(roomLength));
        // A dialog longer than the room cannot be centred and must start at the room's edge.
        // Leaving here also keeps the clamp below valid, whose lower bound must not exceed its
        // upper one.
        if (length > roomLength) {
            EXPECT_EQ(start, roomStart);
            return;
        }
        EXPECT_GE(start, roomStart);
        EXPECT_LE(start + length, roomStart + roomLength);
        // Centred start, pushed back into the room when it would stick out. In a room of 800 a
        // dialog of 300 over a middle of 400 starts at 250; over a middle of 700 it would start at
        // 550 and is held at 500. One pixel of tolerance takes up the rounding of the halves.
        EXPECT_NEAR(start, std::clamp(middle - length / 2, roomStart, roomStart + roomLength - length), 1);
    };
    axis("x", frame.left(), frame.width(), centre.x(), room.left(), room.width());
    axis("y", frame.top(), frame.height(), centre.y(), room.top(), room.height());
}

// Each showing fits and centres the dialog for the rows it holds now: a
// bigger chip's grid grew the dialog downwards from where the last showing
// had centred it, and the buttons fell off the screen.
TEST_F(LockRegionDialogs, EachShowingFitsAndCentresForItsOwnSize) {
    // The order matters: chips that share a form follow one another with different flash sizes, so
    // each showing starts from the size and place the one before has left.
    const std::pair<const char*, ConfigDialog> chips[] = {
        {"ATSAM4S2AA-xxx", ConfigDialog::SAM4SxCfg},   {"ATSAM4SD32CB-xxx", ConfigDialog::SAM4SxCfg},
        {"ATSAM4S2AA-xxx", ConfigDialog::SAM4SxCfg},   {"ATSAM4SA16BB-xxx", ConfigDialog::SAM4SxCfg},
        {"ATSAMG51G18A-UUT", ConfigDialog::SAMG5xCfg}, {"ATSAMG55J19A-MU", ConfigDialog::SAMG5xCfg},
    };
    for (Edition e : {Edition::Chinese, Edition::English}) {
        Start(e, false);
        for (const auto& [chip, d] : chips) {
            SCOPED_TRACE(std::string(chip) + (e == Edition::Chinese ? ", Chinese" : ", English"));
            Choose(chip);
            OpenGrid(d, [&](TLockRegionDialog& f) {
                ExpectFittedAndCentred(f, W());
                EXPECT_EQ(f.Grid()->rowCount(), S().FlashSize / 64);
            });
        }
        program.reset();
    }
}

// The classic dialogs share the placement: each stands inside the screen,
// centred over the window, after the dialogs of other sizes before it.
TEST_F(ConfigDialogs, EveryClassicDialogStandsFittedAndCentred) {
    for (Edition e : {Edition::Chinese, Edition::English}) {
        Start(e, false);
        // One program runs through all the dialogs, each opened for its first chip, so a place or
        // size left behind by an earlier dialog would be noticed.
        for (const auto& [d, chip] : Chips().first) {
            SCOPED_TRACE(chip + (e == Edition::Chinese ? ", Chinese" : ", English"));
            Choose(chip);
            OpenAndDo([&](TConfigDialog& f) { ExpectFittedAndCentred(f, W()); });
        }
        program.reset();
    }
}

// The SAM4L dialog's "Lock ALL" does not take Enter with the focus either.
TEST_F(ConfigDialogs, EnterWithTheFocusOnLockAllConfirmsWithOk) {
    Start(Edition::English, false);
    Choose(FirstChipOf(ConfigDialog::SAM4LxCfg));
    // One bit is clear and the others are set, so locking all would change both bytes, and the
    // values after Enter tell whether the button was pressed.
    S().FuseLow = 0xFE;
    S().FuseHigh = 0xFF;
    OpenAndDo([&](TConfigDialog& f) {
        EXPECT_TRUE(f.OkButton()->isDefault());
        for (const char* all : {"BtnLock", "BtnUnLock"}) {
            auto* b = f.findChild<QPushButton*>(all);
            ASSERT_NE(b, nullptr);
            EXPECT_FALSE(b->isDefault() || b->autoDefault()) << all;
        }
        f.findChild<QPushButton*>("BtnLock")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(f.result(), QDialog::Accepted);
    });
    EXPECT_EQ(S().FuseLow, 0xFE);
    EXPECT_EQ(S().FuseHigh, 0xFF);
}

// The configuration write as the unit on channel 1 receives it.
class ConfigWriteCapture : public IComm {
public:
    // One entry for each Write() call, copied because the span refers to the caller's buffer.
    std::vector<std::vector<std::uint8_t>> writes;
    bool Open(const std::string&, std::string*) override { return true; }
    void Close() override {}
    bool Opened() const override { return true; }
    void Write(std::span<const std::uint8_t> b) override { writes.emplace_back(b.begin(), b.end()); }
    void TakeReceived() override {}
};

class ChoiceAfterDialogs : public LockRegionDialogs {
protected:
    // Gives what the write command sends for the present settings, with the texts of the boxes it
    // shows. The port of channel 1 is exchanged for the length of the call, so tests can compare
    // two writes without a device.
    SentFrames ConfigWrite() {
        DvtContext& c = Ctx();
        ConfigWriteCapture unit;
        IComm* const port = c.Ch(1).Comm;
        c.Ch(1).Comm = &unit;
        c.Ch(1).Found = 1;
        dialogs.shown.clear();
        program->Commands().SpdBtnWrtConfigClick();
        // The capturing port never answers, so an operation that waits for a reply would stay
        // busy. It is ended by hand here, and the next write can start.
        if (c.Ch(1).Busy) program->Engine().EndOperation(1, 1);
        c.Ch(1).Found = 0;
        // The capturing port is a local object, so the channel must get its own port back before
        // this function returns.
        c.Ch(1).Comm = port;
        SentFrames sent;
        for (const auto& b : dialogs.shown) sent.boxes.push_back(b.text);
        for (const auto& frame : unit.writes) sent.Add(unit::DecodeFrame(frame));
        return sent;
    }
    // A program started afresh that chooses the chip.
    SentFrames FreshWrite(const std::string& chip) {
        // The old program goes first, so no setting from an earlier dialog can reach this write.
        // The new one stays running with the chip chosen, and the caller works on in it.
        program.reset();
        Start(Edition::English, false);
        program->Answers().SetRandom([] { return std::uint8_t(0x5A); });  // two runs' packets compare
        Choose(chip);
        return ConfigWrite();
    }
    // Every value the chip's dialog sets moved and stored with OK; the SAM4S
    // and SAM G5x grids lock every region.
    void SetEverything(ConfigDialog d) {
        // A form found here means the dialog is a lock region grid, which has no field table for
        // ChangeEverything() to walk.
        if (program->LockRegionForm(d)) {
            OpenGrid(d, [](TLockRegionDialog& f) {
                f.BtnLockClick();
                f.OkButton()->click();
            });
            return;
        }
        OpenAndDo([](TConfigDialog& f) {
            ChangeEverything(f);
            // OK has to accept the contents, so the edits get a number that fits a byte in place
            // of the text ChangeEverything() left in them. The expectation after the click tells
            // when a dialog refused it.
            for (const CfgField& spec : f.Model().Table().fields)
                if (spec.control == CfgControl::Edit)
                    f.findChild<QLineEdit*>(QString::fromStdString(spec.name))->setText("0x5A");
            f.OkButton()->click();
            EXPECT_FALSE(f.isVisible()) << "OK stored the dialog";
        });
    }
};

// Whatever the configuration dialogs set (fuses, lock bits, the user row and
// its erase flag, the lock regions), a chip choice starts it from the chosen
// chip's defaults: the same chip chosen again and another chip send the
// configuration write that a fresh program choosing them sends.
TEST_F(ChoiceAfterDialogs, AChoiceStartsWhatTheDialogsSetFromTheChipsDefaults) {
    const std::string other = "ATmega328P";
    const SentFrames otherFresh = FreshWrite(other);
    // Two captures without a frame would compare equal, so the reference must hold exactly one.
    ASSERT_EQ(otherFresh.frames, 1u);
    // Value 0 of the enumeration is left out. Each of the others must have a chip in the table, so
    // a dialog added to the enumeration is covered here by itself.
    for (std::size_t k = 1; k < kConfigDialogCount; ++k) {
        const ConfigDialog d = ConfigDialog(k);
        const std::string chip = FirstChipOf(d);
        ASSERT_FALSE(chip.empty()) << ConfigDialogClassName(d);
        const SentFrames fresh = FreshWrite(chip);
        for (const std::string& next : {chip, other}) {
            SCOPED_TRACE(std::string(ConfigDialogClassName(d)) + ": " + chip + ", its dialog, then " + next);
            Choose(chip);
            SetEverything(d);
            // If the dialog changed nothing in the write, the comparison after the next choice
            // would hold without any defaults being loaded.
            ASSERT_NE(ConfigWrite(), fresh) << "the dialog changed what is sent";
            Choose(next);
            EXPECT_EQ(ConfigWrite(), next == chip ? fresh : otherFresh);
        }
        if (HasFailure()) return;  // one dialog tells the story
    }
}

TEST_F(ConfigDialogs, Sam4lLockAllThenCancelKeepsTheLockBytes) {
    Start(Edition::English, false);
    Choose(FirstChipOf(ConfigDialog::SAM4LxCfg));
    S().FuseLow = 0xFE;
    S().FuseHigh = 0xFF;
    OpenAndDo([&](TConfigDialog& f) {
        auto* line = f.findChild<QLineEdit*>("EditLock");
        ASSERT_NE(line, nullptr);
        // The low 16 bits come from FuseHigh and FuseLow, and a clear bit means locked: 0xFF and
        // 0xFE show as FFFE.
        EXPECT_EQ(line->text(), "0xFFFF FFFE");
        // Checking box 15 clears bit 15, so FFFE becomes 7FFE. Locking all then clears the whole
        // lower half, while the upper half stays FFFF.
        f.findChild<QCheckBox*>("ChkBoxLock15")->setChecked(true);
        EXPECT_EQ(line->text(), "0xFFFF 7FFE");
        f.findChild<QPushButton*>("BtnLock")->click();
        EXPECT_EQ(line->text(), "0xFFFF 0000");
        // The bulk button must move the single boxes too, not just the text line.
        EXPECT_TRUE(f.findChild<QCheckBox*>("ChkBoxLock7")->isChecked());
        f.CancelButton()->click();
    });
    EXPECT_EQ(S().FuseLow, 0xFE);
    EXPECT_EQ(S().FuseHigh, 0xFF);
    OpenAndDo([&](TConfigDialog& f) {
        // Unlocking all sets the one clear bit as well, and OK carries it to the settings: FuseLow
        // goes from 0xFE to 0xFF.
        f.findChild<QPushButton*>("BtnUnLock")->click();
        EXPECT_EQ(f.findChild<QLineEdit*>("EditLock")->text(), "0xFFFF FFFF");
        f.OkButton()->click();
    });
    EXPECT_EQ(S().FuseLow, 0xFF);
}

}  // namespace
}  // namespace dvt
