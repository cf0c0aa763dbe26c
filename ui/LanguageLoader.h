// Applies section "Translations" of a language file to the main window's
// components, and holds the hook that loads the "Messages" section.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

class QObject;

namespace dvt {

class ProfileFile;
struct DvtContext;

// How a component takes its texts from the language file. Kinds that are not
// translated (edits, memos, panels, spin edits, grids, gauges) are Untranslated.
enum class ComponentKind {
    Label,        // QLabel: Name.Caption
    GroupBox,     // QGroupBox: Name.Caption
    CheckBox,     // QCheckBox: Name.Caption
    ComboBox,     // QComboBox: Name.Caption into the edit text
    Button,       // QAbstractButton: Name.Caption, then Name.Hint
    MenuItem,     // QAction: Name.Caption
    PageControl,  // QTabWidget: each page's Name.Caption into its tab
    StatusBar,    // TStatusBarPanels: Name + panel index + .Caption
    RadioGroup,   // TRadioGroup: Name.Caption, then Name + item index + .Caption
    Untranslated,
};

struct Component {
    QObject* object;
    ComponentKind kind;
};

// Reads one key of section "Translations"; returns def when the key is missing.
using TranslationReader = std::function<QString(const QString& key, const QString& def)>;

TranslationReader ProfileTranslationReader(const ProfileFile& file);

// Every read's default is the component's current text, so a missing key
// leaves the component as it is.
void ApplyTranslations(const std::vector<Component>& components, const TranslationReader& read);

// The loader of section "Messages" (argument: the full path of the language
// file). It defaults to doing nothing until the message table is wired in.
using MessageTextLoader = void (*)(DvtContext& ctx, const std::string& iniPath);
void SetMessageTextLoader(MessageTextLoader loader);
MessageTextLoader GetMessageTextLoader();

}  // namespace dvt
