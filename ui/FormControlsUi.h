// The main window's controls by object name, for the family handlers.
#pragma once

#include <QObject>
#include <functional>

#include "FormControls.h"

namespace dvt {

class TDravikATProg;

class TFormControls : public IFormControls {
public:
    // parseFuseEdits and showUserSignature are the window's routines.
    TFormControls(TDravikATProg& w, std::function<void()> parseFuseEdits, std::function<void()> showUserSignature)
        : w_(w), parse_(std::move(parseFuseEdits)), userSignature_(std::move(showUserSignature)) {}

    void SetVisible(const std::string& name, bool visible) override;
    void SetEnabled(const std::string& name, bool enabled) override;
    void SetCaption(const std::string& name, const std::string& text) override;
    void SetText(const std::string& name, const std::string& text) override;
    std::string Text(const std::string& name) const override;
    void SetChecked(const std::string& name, bool checked) override;
    bool Checked(const std::string& name) const override;
    void SetItemIndex(const std::string& name, int index) override;
    int ItemIndex(const std::string& name) const override;
    void SetItems(const std::string& name, const std::vector<std::string>& items) override;
    void SetValue(const std::string& name, int value) override;
    int Value(const std::string& name) const override;
    void SetRange(const std::string& name, int minimum, int maximum, int step) override;
    void ShowPage(const std::string& page) override;
    void ParseFuseEdits() override {
        if (parse_) parse_();
    }
    void ShowUserSignature() override {
        if (userSignature_) userSignature_();
    }

    // The control of that name; nullptr for a name the window does not have
    // (a slip in a family table), which is also noted in Missing().
    QObject* Find(const std::string& name) const;
    const std::vector<std::string>& Missing() const { return missing_; }

private:
    TDravikATProg& w_;
    std::function<void()> parse_, userSignature_;
    mutable std::vector<std::string> missing_;
};

}  // namespace dvt
