#pragma once
// A run host for window tests: busy when the test says so; records the
// commands registered as changing files or the index.

#include <QAction>
#include <QString>
#include <vector>

#include "app/gui/run_host.h"

namespace app {

class FakeRunHost : public RunHost {
public:
    void beginRun(const QString&, int) override {}
    void runProgress(int) override {}
    bool runCancelled() const override { return false; }
    void endRun() override {}
    bool runBusy() const override { return busy; }
    void registerChangingCommand(QAction* action) override { registered.push_back(action); }
    void registerChangingCommand(QWidget*) override {}
    void showStatus(const QString&) override {}

    bool busy = false;
    std::vector<QAction*> registered;
};

}  // namespace app
