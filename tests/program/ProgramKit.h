// The assembled program's tests: a port list the test fills and counts, and a
// fixture with its own write folder and scripted dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "AppPaths.h"
#include "Dialogs.h"
#include "PortDiscovery.h"

namespace dvt {

class ListedPorts : public IPortLister {
public:
    std::vector<std::string> ports;
    int listings = 0;
    std::vector<std::string> ListPorts() override {
        ++listings;
        return ports;
    }
};

class ProgramProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetWritableDirForTests(dir.path());
    }
    void TearDown() override { SetWritableDirForTests(QString()); }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    ListedPorts ports;
};

}  // namespace dvt
