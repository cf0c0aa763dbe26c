/*
 * Replaces the texts of a list of components with what a reader returns for keys built from their
 * object names. ApplyTranslations() chooses the keys and the setter by kind, and the cast must
 * agree too, so an entry whose kind does not fit its object is skipped. The message loader is only
 * stored and handed out here.
 */
#include "LanguageLoader.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

#include "ProfileFile.h"
#include "RadioGroup.h"
#include "StatusBarPanels.h"

namespace dvt {

namespace {
// Null until a loader is set, so a caller must test it before calling through it.
MessageTextLoader g_messageTextLoader = nullptr;

QString Key(const QObject* o, const QString& suffix) { return o->objectName() + suffix; }
}  // namespace

TranslationReader ProfileTranslationReader(const ProfileFile& file) {
    // The file is captured by reference and must outlive the returned reader.
    return [&file](const QString& key, const QString& def) {
        return QString::fromStdString(file.ReadString("Translations", key.toStdString(), def.toStdString()));
    };
}

// Applying a second language starts from the texts of the first: a key missing in the second keeps
// the first one's text, not the text the window was built with.
void ApplyTranslations(const std::vector<Component>& components, const TranslationReader& read) {
    for (const Component& c : components) {
        QObject* o = c.object;
        switch (c.kind) {
        case ComponentKind::Label:
            if (auto* w = qobject_cast<QLabel*>(o)) w->setText(read(Key(w, ".Caption"), w->text()));
            break;
        case ComponentKind::GroupBox:
            if (auto* w = qobject_cast<QGroupBox*>(o)) w->setTitle(read(Key(w, ".Caption"), w->title()));
            break;
        case ComponentKind::CheckBox:
            if (auto* w = qobject_cast<QCheckBox*>(o)) w->setText(read(Key(w, ".Caption"), w->text()));
            break;
        case ComponentKind::ComboBox:
            if (auto* w = qobject_cast<QComboBox*>(o)) {
                const QString t = read(Key(w, ".Caption"), w->currentText());
                if (w->isEditable())
                    w->setEditText(t);
                else
                    w->setCurrentText(t);  // selects the item of that text, if any
            }
            break;
        case ComponentKind::Button:
            if (auto* w = qobject_cast<QAbstractButton*>(o)) {
                w->setText(read(Key(w, ".Caption"), w->text()));
                w->setToolTip(read(Key(w, ".Hint"), w->toolTip()));
            }
            break;
        case ComponentKind::MenuItem:
            if (auto* a = qobject_cast<QAction*>(o)) {
                // A separator has no caption to set, so its text is read but not applied; the
                // break leaves the whole switch.
                if (a->isSeparator()) {
                    read(Key(a, ".Caption"), "-");
                    break;
                }
                a->setText(read(Key(a, ".Caption"), a->text()));
            }
            break;
        case ComponentKind::PageControl:
            // Tabs are keyed by the page's object name, not by position, so reordering pages keeps
            // their translations.
            if (auto* w = qobject_cast<QTabWidget*>(o))
                for (int i = 0; i < w->count(); ++i)
                    w->setTabText(i, read(Key(w->widget(i), ".Caption"), w->tabText(i)));
            break;
        case ComponentKind::StatusBar:
            // Panels are keyed by number: panel 2 of "Bar" reads "Bar2.Caption", the same key as a
            // component named "Bar2" would use.
            if (auto* w = qobject_cast<TStatusBarPanels*>(o))
                for (int i = 0; i < w->PanelCount(); ++i)
                    w->SetPanelText(i, read(Key(w, QString::number(i) + ".Caption"), w->PanelText(i)));
            break;
        case ComponentKind::RadioGroup:
            if (auto* w = qobject_cast<TRadioGroup*>(o)) {
                w->setTitle(read(Key(w, ".Caption"), w->title()));
                for (int i = 0; i < w->itemCount(); ++i)
                    w->setItemText(i, read(Key(w, QString::number(i) + ".Caption"), w->itemText(i)));
            }
            break;
        case ComponentKind::Untranslated:
            break;
        }
    }
}

void SetMessageTextLoader(MessageTextLoader loader) { g_messageTextLoader = loader; }
MessageTextLoader GetMessageTextLoader() { return g_messageTextLoader; }

}  // namespace dvt
