#pragma once
// A scripted stand-in for the status bar's run host: it records what a tab
// asks of it (runs, steps, status texts, the commands to disable) and
// disables the registered commands while a run is busy, as the window does.

#include <QAction>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/gui/run_host.h"

namespace app {

class FakeRunHost : public RunHost {
public:
    void beginRun(const QString& caption, int total) override {
        runCaptions.push_back(caption);
        totals.push_back(total);
        setBusy(true);
    }
    void runProgress(int done) override {
        progress.push_back(done);
        if (onProgress) onProgress(done);
        QCoreApplication::processEvents();
    }
    bool runCancelled() const override { return cancelled; }
    void endRun() override {
        ++ended;
        setBusy(false);
    }
    bool runBusy() const override { return busy; }
    void registerChangingCommand(QAction* action) override { actions.push_back(action); }
    void registerChangingCommand(QWidget* widget) override { widgets.push_back(widget); }
    void showStatus(const QString& text) override { statuses.push_back(text); }
    void showRunReport(const QString& text) override { reports.push_back(text); }

    QStringList runCaptions;        // the status text of each run, in order
    std::vector<int> totals;        // the step count of each run
    std::vector<int> progress;      // every step reported, across runs
    QStringList statuses;           // every text shown in the status panel, in order
    QStringList reports;            // every run's report, in order
    std::vector<QAction*> actions;  // registered commands
    std::vector<QWidget*> widgets;
    std::function<void(int)> onProgress;  // the test acts at a step
    bool busy = false;                    // a test may set it to play a run of another tab
    bool cancelled = false;               // the user pressed Cancel
    int ended = 0;

private:
    void setBusy(bool on) {
        busy = on;
        for (QAction* a : actions) a->setEnabled(!on);
        for (QWidget* w : widgets) w->setEnabled(!on);
    }
};

}  // namespace app
