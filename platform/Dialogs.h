// The one seam for message boxes, file dialogs and the beep. The windowed
// program installs the Qt implementation; tests install a scripted one, so
// nothing ever waits for a person. Plain C++: the engine and the readers may
// use it without Qt.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dvt {

enum class MsgKind { Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, OkAbort, YesNo, YesNoCancel, YesAbort };
enum class MsgResult { Ok, Cancel, Abort, Yes, No };

class IDialogs {
public:
    virtual ~IDialogs() = default;
    virtual MsgResult MessageBox(MsgKind kind, const std::string& caption, const std::string& text,
                                 MsgButtons buttons = MsgButtons::Ok) = 0;
    // File dialogs: filter in Qt's form ("Hex Files (*.hex *.HEX);;All Files (*)").
    // An empty result means Cancel. An open dialog gives the file chosen as it
    // is named; only a save adds the default suffix to a name without one.
    virtual std::string OpenFileName(const std::string& title, const std::string& filter) = 0;
    virtual std::string SaveFileName(const std::string& title, const std::string& filter,
                                     const std::string& defaultSuffix) = 0;
    virtual void Beep() = 0;
};

// A scripted implementation for tests: answers from queues, records what was asked.
class ScriptedDialogs : public IDialogs {
public:
    struct Shown {
        MsgKind kind;
        std::string caption, text;
        MsgButtons buttons;
    };
    std::vector<Shown> shown;
    std::vector<MsgResult> answers;       // consumed front first; Ok/Yes when empty
    std::vector<std::string> fileNames;   // consumed front first; "" (Cancel) when empty
    std::vector<std::string> fileTitles;
    int beeps = 0;
    // Runs while a box is "open", before it is answered: what a nested event
    // loop could do meanwhile.
    std::function<void(const Shown&)> whileOpen;

    MsgResult MessageBox(MsgKind kind, const std::string& caption, const std::string& text,
                         MsgButtons buttons) override {
        shown.push_back({kind, caption, text, buttons});
        if (whileOpen) whileOpen(shown.back());
        if (!answers.empty()) {
            MsgResult r = answers.front();
            answers.erase(answers.begin());
            return r;
        }
        return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel || buttons == MsgButtons::YesAbort
                   ? MsgResult::Yes
                   : MsgResult::Ok;
    }
    std::string OpenFileName(const std::string& title, const std::string&) override {
        return NextFile(title);
    }
    std::string SaveFileName(const std::string& title, const std::string&, const std::string&) override {
        return NextFile(title);
    }
    void Beep() override { ++beeps; }

private:
    std::string NextFile(const std::string& title) {
        fileTitles.push_back(title);
        if (fileNames.empty()) return {};
        std::string f = fileNames.front();
        fileNames.erase(fileNames.begin());
        return f;
    }
};

}  // namespace dvt
