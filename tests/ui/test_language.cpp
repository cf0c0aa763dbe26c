// The language loader: section "Translations" by component kind, the message
// text hook, the English edition's fixed captions and the shipped files.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QTranslator>
#include <set>

#include "FormatText.h"
#include "HugeLanguageFile.h"
#include "MessageTexts.h"
#include "ProfileFile.h"
#include "RadioGroup.h"
#include "StatusBarPanels.h"
#include "UiFixture.h"

namespace dvt {
namespace {

// Every key the loader reads, with the default it passes.
std::vector<std::pair<QString, QString>> KeysRead(const TDravikATProg& w) {
    std::vector<std::pair<QString, QString>> keys;
    // Handing the default back answers each lookup as a file without that key would, so the pass
    // only records what is asked and in which order.
    ApplyTranslations(w.Components(), [&](const QString& key, const QString& def) {
        keys.emplace_back(key, def);
        return def;
    });
    return keys;
}

// Keeps the order of reading. The match is on the bare prefix, so "RadioGrpRST" takes the group's
// own key and the numbered item keys alike; a caller who wants one component's keys only has to
// add the dot.
QStringList KeysStartingWith(const std::vector<std::pair<QString, QString>>& keys, const QString& prefix) {
    QStringList r;
    for (const auto& [k, d] : keys)
        if (k.startsWith(prefix)) r << k;
    return r;
}

class Language : public WindowTest {};

TEST_F(Language, KeysAreReadInTheRuleOrderOfEachKind) {
    Make();
    const auto keys = KeysRead(*w);
    // The group's caption comes first, then one key per item, with the item number from 0 set
    // directly after the name.
    EXPECT_EQ(KeysStartingWith(keys, "RadioGrpRST"),
              (QStringList{"RadioGrpRST.Caption", "RadioGrpRST0.Caption", "RadioGrpRST1.Caption",
                           "RadioGrpRST2.Caption"}));
    EXPECT_EQ(KeysStartingWith(keys, "SpdBtnProg"), (QStringList{"SpdBtnProg.Caption", "SpdBtnProg.Hint"}));
    EXPECT_EQ(KeysStartingWith(keys, "BitBtnCFG"), (QStringList{"BitBtnCFG.Caption", "BitBtnCFG.Hint"}));
    EXPECT_EQ(KeysStartingWith(keys, "StatusBarX"),
              (QStringList{"StatusBarX0.Caption", "StatusBarX1.Caption", "StatusBarX2.Caption"}));
    // The prefix spans two page controls: the first three pages belong to ViewPageCtrl, the other
    // four to PageControlPrg. ChipSett and TabShtDpSum are pages too, but their names do not start
    // with "TabSheet".
    EXPECT_EQ(KeysStartingWith(keys, "TabSheet"),
              (QStringList{"TabSheetFlash.Caption", "TabSheetUsrSig.Caption", "TabSheetEEP.Caption",
                           "TabSheetTim.Caption", "TabSheetSN.Caption", "TabSheetPgNm.Caption",
                           "TabSheetVS.Caption"}));
    // The page keys follow the page order of their page control.
    const QStringList all = [&] {
        QStringList l;
        for (const auto& [k, d] : keys) l << k;
        return l;
    }();
    EXPECT_LT(all.indexOf("ChipSett.Caption"), all.indexOf("TabSheetFlash.Caption"));
    // Neighbouring positions show that a page is asked for its caption only and that the controls
    // on it are not read in between.
    EXPECT_EQ(all.indexOf("TabSheetFlash.Caption") + 1, all.indexOf("TabSheetUsrSig.Caption"));
    // Edits, memos, panels, spin edits, grids, gauges and the form itself are not translated.
    for (const char* untranslated : {"MCUNameEdit", "EditFuseLo", "InfoMemo", "InfoPanel", "PanelUPDI",
                                     "SpinEditNum", "HexViewer", "Gauge1", "DravikATProg", "ProductEdit",
                                     "PanelBtns", "Timer1"})
        EXPECT_TRUE(KeysStartingWith(keys, QString(untranslated) + ".").isEmpty()) << untranslated;
    // Each key once: a component is registered once.
    std::set<QString> unique;
    for (const auto& [k, d] : keys) EXPECT_TRUE(unique.insert(k).second) << k.toStdString();
}

TEST_F(Language, FileTextsReplaceCaptionsHintsItemsPagesPanelsAndMenus) {
    // The text mixes the cases the reader has to cope with: a byte order mark before the first
    // section, a key in another section, section and key names in other letter case, a repeated
    // key, blanks around the equals sign and quotes around a value. The last three keys name kinds
    // that are not translated.
    WriteLang("DravikT3x_CH.ini",
              "\xEF\xBB\xBF[Messages]\nSpdBtnProg.Caption=wrong section\n"
              "[translations]\n"
              "SpdBtnProg.Caption=Program\n"
              "SpdBtnProg.Hint=Write the image, then check it\n"
              "SpdBtnProg.Caption=second one loses\n"
              "spdbtnverify.caption = Verify \n"
              "RadioGrpRST.Caption=\"Reset line\"\n"
              "RadioGrpRST2.Caption=Release after reset\n"
              "StatusBarX0.Caption=File sum:\n"
              "TabSheetSN.Caption=Serial number\n"
              "ChipSett.Caption=Chip\n"
              "Exit1.Caption=E&xit program\n"
              "ComboBoxCOM.Caption=Choose a port, please\n"
              "ComBoxPDISpd.Caption=Speed Level 3\n"
              "GroupBoxChip.Caption=Chip; options\n"
              "Label9.Caption=Device:\n"
              "ChkBoxVDD.Caption=Power off after 100%\n"
              "File1.Caption=&File menu\n"
              "MCUNameEdit.Caption=not for edits\n"
              "InfoPanel.Caption=not for panels\n"
              "DravikATProg.Caption=not for the form\n");
    Make();
    // Set before the load, because the test is whether a panel without a key keeps the text it
    // holds at that moment.
    w->StatusBarX->SetPanelText(2, "C:/work/blink.hex");
    // The name goes in without folder or extension; the folder is the one Make has set.
    w->LoadLanguage("DravikT3x_CH");

    // Of the two lines with this key the first wins, and the one under [Messages] does not count.
    EXPECT_EQ(w->SpdBtnProg->text(), "Program");
    EXPECT_EQ(w->SpdBtnProg->toolTip(), "Write the image, then check it");
    // The key matches in lower case, and the blanks on both sides of the value are gone.
    EXPECT_EQ(w->SpdBtnVerify->text(), "Verify");
    EXPECT_EQ(w->SpdBtnVerify->toolTip(), "编程数据的校验");  // no hint key: the form's hint stays
    EXPECT_EQ(w->RadioGrpRST->title(), "Reset line");
    // Items 0 and 1 have no key and keep the form's texts, while item 2 is replaced.
    EXPECT_EQ(w->RadioGrpRST->itemText(0), "关闭输出(高阻)");
    EXPECT_EQ(w->RadioGrpRST->itemText(2), "Release after reset");
    // Replacing an item's text must not move the selection, which the form starts at 1.
    EXPECT_EQ(w->RadioGrpRST->itemIndex(), 1);
    EXPECT_EQ(w->StatusBarX->PanelText(0), "File sum:");
    EXPECT_EQ(w->StatusBarX->PanelText(1), "芯片校验和：");
    EXPECT_EQ(w->StatusBarX->PanelText(2), "C:/work/blink.hex");  // no key: the panel keeps its text
    EXPECT_EQ(w->PageControlPrg->tabText(1), "Serial number");
    EXPECT_EQ(w->ViewPageCtrl->tabText(0), "Chip");
    EXPECT_EQ(w->Exit1->text(), "E&xit program");
    EXPECT_EQ(w->File1->menuAction()->text(), "&File menu");
    EXPECT_EQ(w->ComboBoxCOM->currentText(), "Choose a port, please");
    // For a combo box the caption picks the entry with that text: "Speed Level 3" moves the index
    // from 0 to 2.
    EXPECT_EQ(w->ComBoxPDISpd->currentIndex(), 2);
    // A semicolon inside a value is part of the text and starts no comment.
    EXPECT_EQ(w->GroupBoxChip->title(), "Chip; options");
    EXPECT_EQ(w->Label9->text(), "Device:");
    EXPECT_EQ(w->ChkBoxVDD->text(), "Power off after 100%");
    // The file does hold keys for the panel, the form and the name edit; none of them may have an
    // effect.
    EXPECT_EQ(w->InfoPanel->text(), "Device = ??????");
    EXPECT_EQ(w->windowTitle(), "DravikT36 Programmer Wizard");
    EXPECT_EQ(w->MCUNameEdit->text(), "");  // no message texts loaded
}

TEST_F(Language, MissingFileKeepsTheFormTextsAndEmptiesThePrompt) {
    Shown();
    EXPECT_EQ(w->SpdBtnProg->text(), "编程");
    EXPECT_EQ(w->ChkBoxNtBlkEr->text(), "启用非空报错");
    EXPECT_EQ(w->StatusBarX->PanelText(0), "文件校验和：");
    // The form's own prompt is gone too: start-up replaces it with a message text, which is empty
    // while no loader is set.
    EXPECT_EQ(w->MCUNameEdit->text(), "");
}

// What the stub loader saw when it was called. The caption is copied at that moment, since looking
// at it after start-up would not tell which step came first.
struct LoaderCall {
    std::string path;
    QString progCaptionAtCall;
    int calls = 0;
};
// RecordingLoader is a plain function without captures, so its results and the window reach it
// through these two globals. They outlive a test, so the test that uses them resets them.
LoaderCall g_loaderCall;
// Set only from Make until show returns; the loader uses it without a null check.
TDravikATProg* g_window = nullptr;

void RecordingLoader(DvtContext& ctx, const std::string& path) {
    ++g_loaderCall.calls;
    g_loaderCall.path = path;
    g_loaderCall.progCaptionAtCall = g_window->SpdBtnProg->text();
    // One message is enough, as the test then looks for this text in the device name edit.
    ctx.MessageTexts["cstTitleTipMsg"] = "请选择芯片型号...";
}

TEST_F(Language, MessageTextsLoadAfterTheCaptionsThenThePromptIsSet) {
    WriteLang("DravikT3x_EN.ini", "[Translations]\nSpdBtnProg.Caption=Program\n");
    g_loaderCall = {};
    SetMessageTextLoader(&RecordingLoader);
    // Make and show are separate steps here, because the loader runs inside show and needs
    // g_window by then.
    g_window = &Make(Edition::English);
    w->show();
    g_window = nullptr;
    EXPECT_EQ(g_loaderCall.calls, 1);
    EXPECT_EQ(QString::fromStdString(g_loaderCall.path), LangDir() + "DravikT3x_EN.ini");
    // The file's caption was already on the button when the loader ran, so the captions come
    // first.
    EXPECT_EQ(g_loaderCall.progCaptionAtCall, "Program");
    EXPECT_EQ(w->MCUNameEdit->text(), "请选择芯片型号...");
}

// Five keys which the English edition overrules and a sixth, SpdBtnProg, which it leaves to the
// file. Each of the five has its own number, so a text that lands on the wrong control is noticed.
const char* const kFiveCaptionsFile =
    "[Translations]\n"
    "ChkBoxNtBlkEr.Caption=From the file 1\n"
    "StatusBarX0.Caption=From the file 2\n"
    "StatusBarX1.Caption=From the file 3\n"
    "TabShtDpSum.Caption=From the file 4\n"
    "ChkBoxDpFS.Caption=From the file 5\n"
    "SpdBtnProg.Caption=Program\n";

TEST_F(Language, EnglishEditionFixedCaptionsWinOverTheFile) {
    WriteLang("DravikT3x_EN.ini", kFiveCaptionsFile);
    Shown(Edition::English);
    EXPECT_EQ(ctx->LanguageChinese, 0);
    EXPECT_EQ(w->ChkBoxNtBlkEr->text(), "Not Blank Error");
    EXPECT_EQ(w->StatusBarX->PanelText(0), "File ChkSum:");
    EXPECT_EQ(w->StatusBarX->PanelText(1), "Chip ChkSum:");
    // The page is looked up by its widget, so this line does not depend on the tab order.
    EXPECT_EQ(w->PageControlPrg->tabText(w->PageControlPrg->indexOf(w->TabShtDpSum)), "CheckSum Display");
    EXPECT_EQ(w->ChkBoxDpFS->text(), "File Check Sum Use MD5x (last 4-Digit)");
    EXPECT_EQ(w->SpdBtnProg->text(), "Program");  // the rest comes from the file
    EXPECT_EQ(w->InfoLines().size(), 1);
}

TEST_F(Language, ChineseEditionShowsTheFileTextsForTheSameCaptions) {
    WriteLang("DravikT3x_CH.ini", kFiveCaptionsFile);
    // Both files are present, so reading the wrong one would put "English file" on the button.
    WriteLang("DravikT3x_EN.ini", "[Translations]\nSpdBtnProg.Caption=English file\n");
    Shown(Edition::Chinese);
    EXPECT_EQ(ctx->LanguageChinese, 1);
    EXPECT_EQ(w->ChkBoxNtBlkEr->text(), "From the file 1");
    EXPECT_EQ(w->StatusBarX->PanelText(0), "From the file 2");
    EXPECT_EQ(w->StatusBarX->PanelText(1), "From the file 3");
    // Tab 4 is TabShtDpSum, the last page of this control.
    EXPECT_EQ(w->PageControlPrg->tabText(4), "From the file 4");
    EXPECT_EQ(w->ChkBoxDpFS->text(), "From the file 5");
    EXPECT_EQ(w->SpdBtnProg->text(), "Program");
}

// The five fixed captions do not hang on a file being found, while all that would come from it
// stays as the form has it.
TEST_F(Language, EnglishEditionWithoutAFileShowsTheFormTextsAndItsFive) {
    Shown(Edition::English);
    EXPECT_EQ(w->SpdBtnProg->text(), "编程");
    EXPECT_EQ(w->ChkBoxNtBlkEr->text(), "Not Blank Error");
    EXPECT_EQ(w->StatusBarX->PanelText(1), "Chip ChkSum:");
    EXPECT_EQ(w->MCUNameEdit->text(), "");
}

// The shipped language files hold every caption and hint key whose form text
// is not empty, each with a text.
class ShippedLanguageFile : public WindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShippedLanguageFile, HoldsEveryCaptionAndHintKey) {
    // The name is appended directly, so DVT_LANG_DIR has to end with a separator.
    const ProfileFile file = ProfileFile::FromFile(std::string(DVT_LANG_DIR) + GetParam());
    ASSERT_TRUE(file.Loaded());
    // The window is not shown, so the defaults collected below are the form's own texts and not
    // ones a start-up load has put there.
    Make();
    int checked = 0;
    for (const auto& [key, def] : KeysRead(*w)) {
        // An empty text needs no translation, and "-" stands for a separator line in a menu.
        if (def.isEmpty() || def == "-") continue;
        ++checked;
        EXPECT_TRUE(file.HasKey("Translations", key.toStdString())) << key.toStdString();
        EXPECT_FALSE(file.ReadString("Translations", key.toStdString(), "").empty()) << key.toStdString();
        // A caption key under "Messages" is in the wrong section, where the caption loader does
        // not look.
        EXPECT_FALSE(file.HasKey("Messages", key.toStdString())) << key.toStdString();
    }
    // Keeps the test from passing on an empty or much shortened key list, where the loop would
    // have little or nothing to compare.
    EXPECT_GT(checked, 130);
}

TEST_P(ShippedLanguageFile, StartsTheWindowWithItsTexts) {
    // The window reads from the fixture's folder, so the file has to be there before Shown.
    QFile::copy(QString(DVT_LANG_DIR) + GetParam(), LangDir() + GetParam());
    const bool english = QString(GetParam()).contains("_EN");
    Shown(english ? Edition::English : Edition::Chinese);
    const ProfileFile file = ProfileFile::FromFile(std::string(DVT_LANG_DIR) + GetParam());
    // The "?" fallback is no caption of this button, so a key missing from the file fails the
    // comparison.
    EXPECT_EQ(w->SpdBtnProg->text().toStdString(), file.ReadString("Translations", "SpdBtnProg.Caption", "?"));
    EXPECT_EQ(w->RadioGrpRST->itemText(2).toStdString(),
              file.ReadString("Translations", "RadioGrpRST2.Caption", "?"));
    if (english) EXPECT_EQ(w->SpdBtnProg->text(), "Program");
}

INSTANTIATE_TEST_SUITE_P(Both, ShippedLanguageFile, ::testing::Values("DravikT3x_CH.ini", "DravikT3x_EN.ini"));

// A language file whose values hold a megabyte each starts the window with
// the values cut at the reader's bound, and a log line made of such a text
// is cut at the log's bound with its mark.
TEST_F(Language, HugeValuesAreCutAndTheirLogLinesBounded) {
    QFile shipped(QString(DVT_LANG_DIR) + "DravikT3x_EN.ini");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    // The shipped file supplies the real keys, and the enlarged copy has to be in place before the
    // window starts.
    WriteLang("DravikT3x_EN.ini", HugeLanguageFile(shipped.readAll()));
    // The program's own loader is used here, as the message texts have to come out of the file for
    // the checks below; TearDown takes it off again.
    SetMessageTextLoader(&LoadMessageTexts);
    Shown(Edition::English);

    // The bound counts bytes while QString::size() counts UTF-16 units, so the equal sizes below
    // hold for text with one byte per character.
    const auto bound = int(ProfileFile::kMaxValueBytes);
    EXPECT_EQ(w->SpdBtnProg->text().size(), bound);
    EXPECT_TRUE(w->SpdBtnProg->text().startsWith("Program W"));
    EXPECT_EQ(w->SpdBtnProg->toolTip().size(), bound);
    EXPECT_EQ(w->MCUNameEdit->text().size(), bound);
    EXPECT_EQ(ctx->Msg("cstFindDev").size(), std::size_t(bound));

    // With the fixed clock this is "> 14:05:09 ", 11 characters.
    const QString stamp = "> " + kFixedNow.toString("HH:mm:ss") + " ";
    // The mark is held as UTF-8 bytes and is decoded first, so that its length is counted in the
    // same units as the line.
    const QString mark = QString::fromUtf8(kInfoLineCutMark.data(), qsizetype(kInfoLineCutMark.size()));
    w->AddInfo(FormatText(ctx->Msg("cstChipSelected"), {"ATmega328P"}));
    QString last = w->InfoLines().last();
    // Only the text is held to the bound; the stamp in front and the mark behind come on top of
    // it.
    EXPECT_EQ(last.size(), stamp.size() + qsizetype(kMaxInfoLineBytes) + mark.size());
    EXPECT_TRUE(last.startsWith(stamp + "Chip selected: ATmega328P W")) << last.left(80).toStdString();
    // The filler letter right before the mark shows that the cut fell inside the long value and
    // that nothing follows the mark.
    EXPECT_TRUE(last.endsWith("W" + mark));

    // A file's line echoed without a stamp, as the touch readers do.
    w->AddInfoLine("    " + std::string(kHugeValueBytes, 'c'));
    last = w->InfoLines().last();
    // The four leading blanks count towards the bound, so four fewer letters remain, and no stamp
    // is added.
    EXPECT_EQ(last, "    " + QString(qsizetype(kMaxInfoLineBytes) - 4, 'c') + mark);
}

}  // namespace
}  // namespace dvt

namespace dvt {
namespace {

TEST(QtTranslations, ChineseEditionShowsQtsOwnTextsInChinese) {
    // The English edition installs nothing and returns null.
    EXPECT_EQ(InstallQtTranslations(Edition::English), nullptr);
    QTranslator* qt = InstallQtTranslations(Edition::Chinese);
    ASSERT_NE(qt, nullptr) << "Qt's translations (qt6-translations-l10n) are missing";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("取消"));
    // Installing the Chinese texts also changes the default locale, not only the translator.
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    // Translator and default locale belong to the whole process, so both are undone here, or later
    // tests would run with Chinese texts and formats. The translator is the caller's to delete.
    QCoreApplication::removeTranslator(qt);
    delete qt;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

}  // namespace
}  // namespace dvt
