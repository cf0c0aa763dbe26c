// The main window's controls as the family handlers see them: addressed by
// their object names ("PanelUPDI", "LabelClkSpd", "N3"), so a family set-up
// is a list of steps on named controls and stays free of widgets. The window
// implements it over its widgets, menu items and tab pages; tests record the
// steps.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace dvt {

class IFormControls {
public:
    virtual ~IFormControls() = default;

    // Widgets and menu items; for a tab page ("TabSheetTim") these show or
    // hide its tab.
    virtual void SetVisible(const std::string& name, bool visible) = 0;
    virtual void SetEnabled(const std::string& name, bool enabled) = 0;
    // The caption a control shows: a label's or button's text, a group's
    // title, a menu item's text, a tab page's tab text.
    virtual void SetCaption(const std::string& name, const std::string& text) = 0;
    // An edit box's text.
    virtual void SetText(const std::string& name, const std::string& text) = 0;
    virtual std::string Text(const std::string& name) const = 0;
    virtual void SetChecked(const std::string& name, bool checked) = 0;
    virtual bool Checked(const std::string& name) const = 0;
    // A radio group's or list's item, or a page control's active page.
    virtual void SetItemIndex(const std::string& name, int index) = 0;
    virtual int ItemIndex(const std::string& name) const = 0;
    // The items of a list or radio group.
    virtual void SetItems(const std::string& name, const std::vector<std::string>& items) = 0;
    // A spin box's value and range.
    virtual void SetValue(const std::string& name, int value) = 0;
    virtual int Value(const std::string& name) const = 0;
    virtual void SetRange(const std::string& name, int minimum, int maximum, int step) = 0;
    // Makes the tab page the active page of its page control.
    virtual void ShowPage(const std::string& page) = 0;

    // Window routines the handlers call: the fuse edits into the settings
    // (raises the number error of a bad text inside a command), and the
    // user-signature view.
    virtual void ParseFuseEdits() = 0;
    virtual void ShowUserSignature() = 0;
};

// Records every step as a line ("Hide PanelUPDI", "Caption LabelClkSpd=...")
// and keeps what the getters return.
class RecordingFormControls : public IFormControls {
public:
    std::vector<std::string> steps;
    std::map<std::string, bool, std::less<>> visible, enabled, checked;
    std::map<std::string, std::string, std::less<>> captions, texts;
    std::map<std::string, int, std::less<>> indexes, values;
    std::map<std::string, std::vector<std::string>, std::less<>> items;
    int parses = 0, userSignatureViews = 0;

    void SetVisible(const std::string& n, bool v) override {
        visible[n] = v;
        steps.push_back((v ? "Show " : "Hide ") + n);
    }
    void SetEnabled(const std::string& n, bool v) override {
        enabled[n] = v;
        steps.push_back((v ? "Enable " : "Disable ") + n);
    }
    void SetCaption(const std::string& n, const std::string& t) override {
        captions[n] = t;
        steps.push_back("Caption " + n + "=" + t);
    }
    void SetText(const std::string& n, const std::string& t) override {
        texts[n] = t;
        steps.push_back("Text " + n + "=" + t);
    }
    std::string Text(const std::string& n) const override {
        auto it = texts.find(n);
        return it == texts.end() ? std::string() : it->second;
    }
    void SetChecked(const std::string& n, bool v) override {
        checked[n] = v;
        steps.push_back((v ? "Check " : "Uncheck ") + n);
    }
    bool Checked(const std::string& n) const override {
        auto it = checked.find(n);
        return it != checked.end() && it->second;
    }
    void SetItemIndex(const std::string& n, int i) override {
        indexes[n] = i;
        steps.push_back("Index " + n + "=" + std::to_string(i));
    }
    int ItemIndex(const std::string& n) const override {
        auto it = indexes.find(n);
        return it == indexes.end() ? -1 : it->second;
    }
    void SetItems(const std::string& n, const std::vector<std::string>& list) override {
        items[n] = list;
        steps.push_back("Items " + n + "=" + std::to_string(list.size()));
    }
    void SetValue(const std::string& n, int v) override {
        values[n] = v;
        steps.push_back("Value " + n + "=" + std::to_string(v));
    }
    int Value(const std::string& n) const override {
        auto it = values.find(n);
        return it == values.end() ? 0 : it->second;
    }
    void SetRange(const std::string& n, int lo, int hi, int step) override {
        steps.push_back("Range " + n + "=" + std::to_string(lo) + ".." + std::to_string(hi) + "/" +
                        std::to_string(step));
    }
    void ShowPage(const std::string& page) override { steps.push_back("Page " + page); }
    void ParseFuseEdits() override {
        ++parses;
        steps.push_back("ParseFuseEdits");
    }
    void ShowUserSignature() override {
        ++userSignatureViews;
        steps.push_back("ShowUserSignature");
    }
};

}  // namespace dvt
