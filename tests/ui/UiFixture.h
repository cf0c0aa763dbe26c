// A main window on a fresh context with a fixed clock, scripted dialogs, its
// own write folder and its own language folder.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "AppPaths.h"
#include "ChannelIo.h"
#include "Dialogs.h"
#include "DravikT3xMain.h"

namespace dvt {

// Gives each test a programmer window of its own, built on a temporary folder, a fresh context and
// scripted dialogs. Make builds the window without showing it; Shown also runs the start-up work
// that reads the language file, so WriteLang and the message loader hook have to come before it.
// TearDown puts the process-wide settings back.
inline const QDateTime kFixedNow(QDate(2025, 3, 28), QTime(14, 5, 9));

class WindowTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    std::unique_ptr<DvtContext> ctx = MakeContext();
    ScriptedDialogs dialogs;
    // Declared last, so it is destroyed before the context and dialogs it was built on.
    std::unique_ptr<TDravikATProg> w;

    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        QDir().mkpath(OutDir());
        QDir().mkpath(LangDir());
        SetWritableDirForTests(OutDir());
    }
    void TearDown() override {
        // The window goes while its folder override and text loader are still in place; both would
        // outlive the fixture if not reset.
        w.reset();
        SetWritableDirForTests(QString());
        SetMessageTextLoader(nullptr);
    }
    QString OutDir() const { return tmp.path() + "/out/"; }
    QString LangDir() const { return tmp.path() + "/lang/"; }

    TDravikATProg& Make(Edition edition = Edition::Chinese) {
        w = std::make_unique<TDravikATProg>(*ctx, dialogs, edition);
        w->SetClock([] { return kFixedNow; });
        w->SetLanguageDir(LangDir());
        return *w;
    }
    TDravikATProg& Shown(Edition edition = Edition::Chinese) {
        Make(edition).show();
        return *w;
    }
    void WriteLang(const QString& fileName, const QByteArray& text) {
        QFile f(LangDir() + fileName);
        // A failed open ends only this helper, not the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    template <class T = QObject>
    T* Find(const char* name) const {
        T* o = w->findChild<T*>(name);
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
};

// A serial component that only knows whether it is open.
class FakeComm : public IComm {
public:
    bool open = true;
    std::function<void()> onClose;
    bool Open(const std::string&, std::string*) override { return open = true; }
    void Close() override {
        // The hook runs while Opened() still returns true.
        if (onClose) onClose();
        open = false;
    }
    bool Opened() const override { return open; }
    void Write(std::span<const std::uint8_t>) override {}
    void TakeReceived() override {}
};

}  // namespace dvt
