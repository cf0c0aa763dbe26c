/*
 * Builds a whole dialog from one table and moves values between its controls and a model made from
 * that same table. The constructor creates each control once; every showing then loads the model
 * from the settings record and copies it into the controls. An operator's change goes back to the
 * model by way of Changed, and ToModel gathers all active controls before a table button, a live
 * text or OK needs them. The loading_ flag marks the times when the code itself sets controls, so
 * that those signals are not taken for edits. OK commits the model and writes the record, while
 * Cancel leaves the model's changes to be overwritten by the next load.
 */
#include "ConfigDialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Dialogs.h"
#include "NumberText.h"
#include "DialogPlacement.h"
#include "PageControl.h"
#include "RadioGroup.h"

namespace dvt {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Places widgets two to a row.
void AddToGrid(QWidget* parent, QWidget* w) {
    // The parent must already have a QGridLayout, as each page widget gets in the constructor,
    // because the cast is unchecked. The count before adding gives the cell: with three widgets
    // present, n = 3 puts the fourth in row 1, column 1.
    auto* grid = static_cast<QGridLayout*>(parent->layout());
    const int n = grid->count();
    grid->addWidget(w, n / 2, n % 2);
}

}  // namespace

// The table is kept by reference, and the handlers connected below hold references to its fields
// and buttons, so it must outlive the dialog. The same goes for ctx and dialogs.
TConfigDialog::TConfigDialog(const CfgDialogTable& table, DvtContext& ctx, IDialogs& dialogs,
                             std::function<std::string()> chipName, QWidget* owner)
    : QDialog(owner), table_(table), ctx_(ctx), dialogs_(dialogs), chipName_(std::move(chipName)), model_(table) {
    loading_ = true;  // building the controls is no edit
    setObjectName(Q(table.formName));
    setWindowTitle(Q(table.title));
    setModal(true);

    auto* all = new QVBoxLayout(this);
    // A table without pages gets one plain body, and pages_ stays null; code that touches the tabs
    // tests for that.
    if (table.pages.empty()) {
        auto* body = new QWidget(this);
        body->setLayout(new QGridLayout);
        pageWidgets_.push_back(body);
        all->addWidget(body);
    } else {
        pages_ = new QTabWidget(this);
        pages_->setObjectName("PageControl1");
        // Every tab whole: the dialog widens to its tab row rather than
        // eliding captions or hiding tabs behind scroll arrows.
        pages_->setElideMode(Qt::ElideNone);
        pages_->setUsesScrollButtons(false);
        for (const CfgPage& p : table.pages) {
            auto* w = new QWidget(pages_);
            w->setObjectName(Q(p.name));
            w->setLayout(new QGridLayout);
            pages_->addTab(w, Q(p.caption));
            pageWidgets_.push_back(w);
        }
        all->addWidget(pages_);
    }
    // Boxes are made by Place when their first control arrives. One that no control or inner box
    // names stays null, which is why later loops test each entry.
    boxes_.assign(table.boxes.size(), nullptr);

    controls_.assign(table.fields.size(), nullptr);
    parts_.resize(table.fields.size());
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        const CfgField& f = table.fields[i];
        QWidget* control = nullptr;
        QWidget* placed = nullptr;
        // In each case, control is the widget that carries the field's name, and placed is what
        // goes into the layout and into controls_. They differ for combo boxes, spin boxes and
        // edits, where placed is the row with the label, so hiding it hides the label too.
        switch (f.control) {
            case CfgControl::RadioGroup: {
                QStringList items;
                for (const CfgItem& it : f.items) items << Q(it.caption);
                auto* g = new TRadioGroup(Q(f.caption), items, f.columns);
                g->setItemIndex(0);
                connect(g, &TRadioGroup::clicked, this, [this, i] { Changed(i); });
                // This handler does not look at loading_, so it can also run while ShowControls
                // sets the group. The text is picked at that moment, so it follows the current
                // language setting.
                if (f.warnItem >= 0)
                    connect(g, &TRadioGroup::clicked, this, [this, g, &f] {
                        if (g->itemIndex() != f.warnItem) return;
                        const std::string& text = ctx_.LanguageChinese == 1 ? f.warnZh : f.warnEn;
                        if (showing_) pendingWarnings_.push_back(text);
                        else dialogs_.MessageBox(MsgKind::Warning, "", text);
                    });
                control = placed = g;
                break;
            }
            case CfgControl::ComboBox:
            case CfgControl::SpinBox:
            case CfgControl::Edit: {
                auto* row = new QWidget;
                auto* h = new QHBoxLayout(row);
                h->setContentsMargins(0, 0, 0, 0);
                auto* label = new QLabel(Q(f.caption), row);
                label->setObjectName(Q(f.labelName));
                h->addWidget(label);
                if (f.control == CfgControl::ComboBox) {
                    auto* c = new QComboBox(row);
                    for (const CfgItem& it : f.items) c->addItem(Q(it.caption));
                    connect(c, &QComboBox::currentIndexChanged, this, [this, i] { Changed(i); });
                    control = c;
                } else if (f.control == CfgControl::SpinBox) {
                    auto* sp = new QSpinBox(row);
                    sp->setRange(f.lo, f.hi);
                    connect(sp, &QSpinBox::valueChanged, this, [this, i] { Changed(i); });
                    control = sp;
                } else {
                    // The digit count is the width divided by four, rounded up: a width of 6 gives
                    // (6 + 3) / 4 = 2 digits, so "0x00". No change signal is connected for an
                    // edit; its text reaches the model only through ToModel.
                    auto* e = new QLineEdit(Q("0x" + std::string(std::size_t((f.width + 3) / 4), '0')), row);
                    // The loaded text ("0xFF") always fits, so the limit only stops typing.
                    if (f.maxLength > 0) e->setMaxLength(f.maxLength);
                    control = e;
                }
                h->addWidget(control, 1);
                placed = row;
                break;
            }
            case CfgControl::CheckBox: {
                auto* c = new QCheckBox(Q(f.caption));
                connect(c, &QCheckBox::toggled, this, [this, i] { Changed(i); });
                if (!f.enables.empty())
                    connect(c, &QCheckBox::toggled, this, [this, i](bool on) { ApplyEnables(i, on); });
                control = placed = c;
                break;
            }
            case CfgControl::RadioButtons: {
                auto* holder = new QWidget;
                auto* v = new QVBoxLayout(holder);
                v->setContentsMargins(0, 0, 0, 0);
                for (const CfgItem& it : f.items) {
                    auto* b = new QRadioButton(Q(it.caption), holder);
                    b->setObjectName(Q(it.name));
                    b->setEnabled(f.enabled);
                    // Choosing another button toggles two of them, one off and one on. Reacting
                    // only to the one going on gives a single change per choice.
                    connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
                        if (on) Changed(i);
                    });
                    v->addWidget(b);
                    parts_[i].push_back(b);
                }
                // The buttons are already connected, so this tick emits toggled. The loading_ flag
                // stops it in Changed, before controls_ has an entry for this field.
                if (!parts_[i].empty()) static_cast<QRadioButton*>(parts_[i][0])->setChecked(true);
                control = placed = holder;
                break;
            }
        }
        // The name goes on the inner control, not on its row, because the later findChild calls
        // look inside the row for it.
        control->setObjectName(Q(f.name));
        // Loose radio buttons are enabled one by one, by name.
        if (f.control != CfgControl::RadioButtons) control->setEnabled(f.enabled);
        Place(f.box, f.page, placed);
        controls_[i] = placed;
    }

    for (const CfgLine& l : table.lines) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(Q(l.caption), row);
        label->setObjectName(Q(l.labelName));
        auto* e = new QLineEdit(row);
        e->setObjectName(Q(l.name));
        e->setReadOnly(true);
        h->addWidget(label);
        h->addWidget(e, 1);
        Place(l.box, l.page, row);
        lines_.push_back(e);
    }
    for (const CfgButton& b : table.buttons) {
        auto* button = new QPushButton(Q(b.caption));
        button->setObjectName(Q(b.name));
        button->setAutoDefault(false);  // Enter confirms with OK, never "Lock ALL"
        // Typed values are gathered first so that the press works on what the dialog shows now,
        // and the result is then copied back to the controls. ShowLive is called explicitly
        // because Changed ignores the signals ShowControls causes.
        connect(button, &QPushButton::clicked, this, [this, &b] {
            ToModel();
            b.press(model_);
            ShowControls();
            ShowLive();
        });
        Place(b.box, b.page, button);
    }

    ok_ = new QPushButton("OK", this);
    ok_->setObjectName(Q(table.okName));
    ok_->setDefault(true);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName(Q(table.cancelName));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    all->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (BitBtnOKClick()) accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    if (pages_) pages_->setCurrentIndex(table.initialPage);
    loading_ = false;
}

// Puts a widget into the named box, or into the page's grid when the name is empty or matches no
// box. With a single page widget the page number is ignored; otherwise one out of range throws
// from at().
QWidget* TConfigDialog::Place(const std::string& box, int page, QWidget* w) {
    QWidget* parent = pageWidgets_.at(pageWidgets_.size() == 1 ? 0 : std::size_t(page));
    if (!box.empty()) {
        for (std::size_t b = 0; b < table_.boxes.size(); ++b) {
            const CfgBox& spec = table_.boxes[b];
            if (spec.name != box) continue;
            if (!boxes_[b]) {
                // A box stands where its first control goes.
                QWidget* frame;
                if (spec.framed) {
                    frame = new QGroupBox(Q(spec.caption));
                } else {
                    auto* panel = new QFrame;
                    panel->setFrameShape(QFrame::NoFrame);
                    frame = panel;
                }
                frame->setObjectName(Q(spec.name));
                frame->setEnabled(spec.enabled);
                frame->setLayout(new QVBoxLayout);
                // The box is placed by the same routine, so a missing parent box is created first.
                // For a control in box B whose parent is A, A goes on the page, B into A, then the
                // control into B. A chain of parents must end and not loop, since boxes_ is filled
                // only after this call.
                Place(spec.parent, spec.page, frame);
                boxes_[b] = frame;
            }
            boxes_[b]->layout()->addWidget(w);
            return w;
        }
    }
    AddToGrid(parent, w);
    return w;
}

// The names may be those of controls or of boxes; disabling a box disables what it contains. A
// name not found in the dialog is skipped.
void TConfigDialog::ApplyEnables(std::size_t field, bool checked) {
    for (const std::string& name : table_.fields[field].enables)
        if (auto* w = findChild<QWidget*>(Q(name))) w->setEnabled(checked);
}

void TConfigDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimizing.
    // Reloading then would throw away what the operator has entered.
    if (event->spontaneous()) return;
    showing_ = true;
    FormShow();
    showing_ = false;
    // The size is taken after FormShow, because hidden fields and the width of the live lines
    // decide how much room is needed.
    FitAndCentre(this);
    // A box opened inside the show event runs before the window is mapped
    // and sized: the dialog came up as a sliver behind it. The warnings the
    // showing raised come once the dialog stands at its full size.
    if (!pendingWarnings_.empty())
        QMetaObject::invokeMethod(this, [this] { ShowPendingWarnings(); }, Qt::QueuedConnection);
}

void TConfigDialog::ShowPendingWarnings() {
    // The list is emptied before the first box opens, so a warning queued while a box is up is
    // kept for later and not shown twice or lost.
    const std::vector<std::string> texts = std::move(pendingWarnings_);
    pendingWarnings_.clear();
    for (const std::string& text : texts) dialogs_.MessageBox(MsgKind::Warning, "", text);
}

void TConfigDialog::FormShow() {
    // Loading comes first: the title, the visible pages and boxes and the control values below are
    // all asked of the model. Without a chipName function the chip name is empty.
    model_.Load(ReadCfgRecord(ctx_), CfgFactsOf(ctx_, chipName_ ? chipName_() : std::string()));
    setWindowTitle(Q(model_.Title()));
    ok_->setDefault(true);  // also after a showing that ended with the focus on Cancel
    if (pages_) {
        for (std::size_t p = 0; p < table_.pages.size(); ++p) SetPageVisible(pages_, int(p), model_.PageVisible(p));
        if (!table_.keepPage) pages_->setCurrentIndex(0);
        // Page 0, or the page kept from the last showing, may just have been hidden for this chip.
        KeepVisiblePageCurrent(pages_);
    }
    for (std::size_t b = 0; b < table_.boxes.size(); ++b)
        if (boxes_[b]) boxes_[b]->setHidden(!model_.BoxVisible(b));
    ShowControls();
    ShowLive();
}

void TConfigDialog::ShowControls() {
    loading_ = true;
    for (std::size_t i = 0; i < table_.fields.size(); ++i) {
        const CfgField& f = table_.fields[i];
        const bool active = model_.Active(i);
        // An inactive field is hidden and keeps its old value on screen; ToModel skips it, so that
        // stale value does not reach the model.
        controls_[i]->setHidden(!active);
        if (!active) continue;
        switch (f.control) {
            case CfgControl::RadioGroup:
                static_cast<TRadioGroup*>(controls_[i])->setItemIndex(model_.Item(i));
                break;
            case CfgControl::ComboBox:
                controls_[i]->findChild<QComboBox*>(Q(f.name))->setCurrentIndex(model_.Item(i));
                break;
            case CfgControl::SpinBox:
                controls_[i]->findChild<QSpinBox*>(Q(f.name))->setValue(model_.Item(i));
                break;
            case CfgControl::Edit:
                controls_[i]->findChild<QLineEdit*>(Q(f.name))->setText(Q(model_.Text(i)));
                break;
            case CfgControl::CheckBox:
                static_cast<QCheckBox*>(controls_[i])->setChecked(model_.Checked(i));
                break;
            case CfgControl::RadioButtons: {
                const int item = model_.Item(i);
                // An item outside the list leaves the ticked button as it was.
                if (item >= 0 && std::size_t(item) < parts_[i].size())
                    static_cast<QRadioButton*>(parts_[i][std::size_t(item)])->setChecked(true);
                break;
            }
        }
    }
    // setChecked emits toggled only when the state changes, so a box that stays unticked would
    // leave its dependants as they were built. Applying the state here covers that case.
    for (std::size_t i = 0; i < table_.fields.size(); ++i)
        if (table_.fields[i].control == CfgControl::CheckBox && !table_.fields[i].enables.empty())
            ApplyEnables(i, static_cast<QCheckBox*>(controls_[i])->isChecked());
    loading_ = false;
}

void TConfigDialog::Changed(std::size_t field) {
    // Without this test, setting the first controls in ShowControls would send values back to the
    // model while the rest still show old ones.
    if (loading_) return;
    model_.Change(field, ControlState(field));
    ShowLive();
}

void TConfigDialog::ShowLive() {
    const bool live = !table_.lines.empty() ||
                      std::any_of(table_.boxes.begin(), table_.boxes.end(), [](const CfgBox& b) { return bool(b.live); });
    if (!live) return;
    // Titles and lines are computed from the model, and edits report no changes of their own, so
    // everything is gathered first.
    ToModel();
    // Only a framed box has a title to set; for a plain panel the cast gives null and the live
    // title is skipped.
    for (std::size_t b = 0; b < table_.boxes.size(); ++b)
        if (boxes_[b] && table_.boxes[b].live)
            if (auto* g = qobject_cast<QGroupBox*>(boxes_[b])) g->setTitle(Q(model_.BoxTitle(b)));
    for (std::size_t l = 0; l < lines_.size(); ++l) {
        auto* e = static_cast<QLineEdit*>(lines_[l]);
        const QString text = Q(model_.LineText(l));
        e->setText(text);
        // A line shows its whole text, never a scrolled part of it.
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(text) + 2 * e->fontMetrics().horizontalAdvance(' ') + 12);
        // Setting the text leaves the cursor at its end; moving it to the start keeps the
        // beginning in view.
        e->setCursorPosition(0);
    }
}

int TConfigDialog::ControlState(std::size_t i) const {
    const CfgField& f = table_.fields[i];
    switch (f.control) {
        case CfgControl::RadioGroup: return static_cast<TRadioGroup*>(controls_[i])->itemIndex();
        case CfgControl::ComboBox: return controls_[i]->findChild<QComboBox*>(Q(f.name))->currentIndex();
        case CfgControl::SpinBox: return controls_[i]->findChild<QSpinBox*>(Q(f.name))->value();
        case CfgControl::CheckBox: {
            const bool on = static_cast<QCheckBox*>(controls_[i])->isChecked();
            // The value may be inverted by the table: with checkedValue 0, a ticked box gives 0
            // and an unticked one gives 1 - 0 = 1.
            return on ? f.checkedValue : 1 - f.checkedValue;
        }
        case CfgControl::RadioButtons:
            for (std::size_t k = 0; k < parts_[i].size(); ++k)
                if (static_cast<QRadioButton*>(parts_[i][k])->isChecked()) return int(k);
            return -1;
        case CfgControl::Edit: return -1;
    }
    return -1;
}

void TConfigDialog::ToModel() {
    for (std::size_t i = 0; i < table_.fields.size(); ++i) {
        const CfgField& f = table_.fields[i];
        if (!model_.Active(i)) continue;
        // Edits hand over their raw text, since ControlState has no index for them and returns -1.
        // Text that is no number is reported by Commit.
        if (f.control == CfgControl::Edit)
            model_.SetText(i, controls_[i]->findChild<QLineEdit*>(Q(f.name))->text().toStdString());
        else
            model_.SetItem(i, ControlState(i));
    }
}

// Closing is left to the caller, which accepts the dialog on true. On a bad number it returns
// before anything is written, so the record stays whole and the operator can correct the entry.
bool TConfigDialog::BitBtnOKClick() {
    ToModel();
    const ConfigDialogModel::Stored out = model_.Commit();
    if (out.badNumber) {
        dialogs_.MessageBox(MsgKind::Error, "", ConvertErrorMessage(ctx_, *out.badNumber));
        return false;
    }
    WriteCfgRecord(ctx_, out.record, out.written);
    // The mark is only set here, never cleared, so a commit that leaves the user row alone keeps
    // an earlier mark.
    if (out.userRowDirty) ctx_.UserRowDirty = 1;
    return true;
}

}  // namespace dvt
