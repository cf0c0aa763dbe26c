/*
 * Builds a modal dialog whose check boxes stand for the programming steps encoded in
 * ProgStepSkipMask. FormShow() fills captions and ticks from the context, first during
 * construction and again when the dialog is shown. OK writes the ticks back as a new mask, while
 * Cancel leaves the context untouched. The context is held by reference and must outlive the
 * dialog.
 */
#include "ProgConfig.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "OptionRules.h"

namespace dvt {

TProgCfgForm::TProgCfgForm(DvtContext& ctx, QWidget* owner) : QDialog(owner), ctx_(ctx) {
    setObjectName("ProgCfgForm");
    setWindowTitle("Programming Control Setup");
    // CustomizeWindowHint drops the default title bar buttons, so the title and the close button
    // have to be asked for by name.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* all = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    all->addWidget(Label1);
    // Pointers to members let one loop create, name and place the boxes, in table order from top
    // to bottom. A box left out of the table would stay null, and FormShow() uses them all without
    // a test.
    const std::pair<QCheckBox* TProgCfgForm::*, const char*> boxes[] = {
        {&TProgCfgForm::CheckBoxBlk, "CheckBoxBlk"}, {&TProgCfgForm::CheckBoxErs, "CheckBoxErs"},
        {&TProgCfgForm::CheckBoxPrg, "CheckBoxPrg"}, {&TProgCfgForm::CheckBoxVfy, "CheckBoxVfy"},
        {&TProgCfgForm::ChkBoxEEP, "ChkBoxEEP"},     {&TProgCfgForm::CheckBoxUsr, "CheckBoxUsr"},
        {&TProgCfgForm::CheckBoxCfg, "CheckBoxCfg"},
    };
    for (const auto& [member, name] : boxes) {
        auto* c = new QCheckBox(this);
        c->setObjectName(name);
        all->addWidget(c);
        this->*member = c;
    }
    BitBtnOK = new QPushButton("OK", this);
    BitBtnOK->setObjectName("BitBtnOK");
    BitBtnOK->setDefault(true);
    BitBtnNO = new QPushButton("Cancel", this);
    BitBtnNO->setObjectName("BitBtnNO");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnNO);
    all->addLayout(buttons);

    connect(BitBtnOK, &QPushButton::clicked, this, [this] {
        // The mask is stored before accept() ends the dialog, so code that runs after exec()
        // already sees the new one.
        BitBtnOKClick();
        accept();
    });
    connect(BitBtnNO, &QPushButton::clicked, this, &QDialog::reject);
    // Must come before sizeHint(), as the boxes have no text until then. The width is at least
    // 300; the 0 leaves the height to the hint.
    FormShow();  // captions for the size below
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}

void TProgCfgForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; refilling then would throw away ticks not yet confirmed.
    if (!event->spontaneous()) FormShow();
}

void TProgCfgForm::FormShow() {
    const bool zh = ctx_.LanguageChinese == 1;
    Label1->setText(zh ? "设置编程的步骤： " : "Setup Progrmming Step:   ");
    CheckBoxBlk->setText(zh ? "允许查空" : "Enable Blank Check");
    CheckBoxErs->setText(zh ? "允许擦除" : "Enable Chip Erase");
    CheckBoxPrg->setText(zh ? "允许编程" : "Enable Chip Program");
    CheckBoxVfy->setText(zh ? "允许校验" : "Enable Chip Verification");
    ChkBoxEEP->setText(zh ? "允许写EEP数据" : "Enable Write EEP");
    CheckBoxUsr->setText(zh ? "允许写用户数据" : "Enable Write User Siganture");
    CheckBoxCfg->setText(zh ? "允许写Config数据（Fuse & Lock)" : "Enable Write FUSE/Lock");

    // The boxes show the mask in force, so OK without a change keeps it.
    const TChipSettings& s = ctx_.ChipSettings;
    const ProgStepChecks c = StepChecksFromMask(s.ProgStepSkipMask, s.EepromSize);
    CheckBoxBlk->setChecked(c.Blank);
    CheckBoxErs->setChecked(c.Erase);
    CheckBoxPrg->setChecked(c.Program);
    CheckBoxVfy->setChecked(c.Verify);
    CheckBoxUsr->setChecked(c.UserSig);
    CheckBoxCfg->setChecked(c.Config);
    ChkBoxEEP->setChecked(c.Eeprom);
    // Hiding does not clear the tick: below 0x70 the box still holds the value from the mask, and
    // OK reads it back like the others.
    CheckBoxUsr->setVisible(s.FamilyCode >= 0x70);
}

void TProgCfgForm::BitBtnOKClick() {
    ProgStepChecks c;
    c.Blank = CheckBoxBlk->isChecked();
    c.Erase = CheckBoxErs->isChecked();
    c.Program = CheckBoxPrg->isChecked();
    c.Verify = CheckBoxVfy->isChecked();
    c.UserSig = CheckBoxUsr->isChecked();
    c.Config = CheckBoxCfg->isChecked();
    c.Eeprom = ChkBoxEEP->isChecked();
    ctx_.ChipSettings.ProgStepSkipMask = MaskFromStepChecks(c);
}

}  // namespace dvt
