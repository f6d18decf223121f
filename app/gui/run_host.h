#pragma once
// What a tab needs for long work, given to it by reference in its
// constructor (the main window's status bar, RunStatusBar, is the one host):
// one run at a time, with a busy cursor, a status text, a progress bar and
// Cancel in the status bar, and afterwards what the run did. While a run is busy, every registered command
// that changes files or the index is disabled. RunScope holds one run for the
// length of a scope.

#include <QString>
#include <exception>

class QAction;
class QWidget;

namespace app {

class RunHost {
public:
    virtual ~RunHost() = default;

    // Starts a run of `total` steps (0: unknown) with `status` as the status text.
    virtual void beginRun(const QString& status, int total) = 0;
    // Step `done` of the run has finished; pending events are delivered.
    virtual void runProgress(int done) = 0;
    // True once the user pressed Cancel or asked to close the window.
    virtual bool runCancelled() const = 0;
    // Ends the run: cursor, progress bar and commands restored.
    virtual void endRun() = 0;
    virtual bool runBusy() const = 0;

    // Commands that change files or the index: disabled while a run is busy.
    virtual void registerChangingCommand(QAction* action) = 0;
    virtual void registerChangingCommand(QWidget* widget) = 0;

    // The status text: the status bar's stretching text panel, which says
    // what the selection holds or what the command at work is doing.
    virtual void showStatus(const QString& text) = 0;
    // What the run that ended did (changed, unchanged, failed, cancelled), in
    // a panel of its own beside the status text, where it stays until the next
    // command that changes files or the index: beginRun takes it away, and a
    // command that needs no run does so with an empty text.
    virtual void showRunReport(const QString& text) = 0;
};

// One run of a host for the length of a scope: begun when made, ended when
// the scope is left, also by an exception, so that no failure leaves the
// window busy with its commands disabled. A run left by an exception also
// takes its status text away (nobody is left to replace it); a run that ends
// normally leaves the status to its command, which reports what it did.
class RunScope {
public:
    RunScope(RunHost& host, const QString& status, int total)
            : host_(&host), exceptionsAtStart_(std::uncaught_exceptions()) {
        host_->beginRun(status, total);
    }
    ~RunScope() {
        if (!host_) return;
        host_->endRun();
        if (std::uncaught_exceptions() > exceptionsAtStart_) host_->showStatus(QString());
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

    // The run goes on after this scope (a thread carries it on): whoever
    // finishes it ends it.
    void release() { host_ = nullptr; }

private:
    RunHost* host_;
    int exceptionsAtStart_;
};

}  // namespace app
