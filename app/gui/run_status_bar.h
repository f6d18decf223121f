#pragma once
// The main window's status bar and the RunHost of every long command: a
// text panel, the report of the last run, the version, and during a run a
// progress bar and Cancel. It
// holds the busy state: one run at a time, the busy cursor, the commands
// that change files or the index disabled while the run lasts and restored
// afterwards, and the keyboard focus kept out of the disabled commands.

#include <QPointer>
#include <QStatusBar>
#include <memory>
#include <vector>

#include "app/gui/run_host.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace app {

class BusyCursor;

class RunStatusBar : public QStatusBar, public RunHost {
    Q_OBJECT

public:
    explicit RunStatusBar(QWidget* parent = nullptr);
    ~RunStatusBar() override;

    QLabel* statusLabel() const { return statusText_; }
    QLabel* runReportLabel() const { return runReport_; }
    QLabel* versionLabel() const { return version_; }
    QProgressBar* progressBar() const { return progress_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Where the focus goes when a run ends while Cancel has it and the widget
    // that had it before the run can no longer take it.
    void setFocusHome(QWidget* widget) { focusHome_ = widget; }

    // A run that counts what it has done rather than its share: `text` in
    // the status panel, `count` in the progress bar.
    void showCount(const QString& text, int count);
    // What Cancel does; also when the window is asked to close during a run.
    void requestCancel();

    // RunHost.
    void beginRun(const QString& status, int total) override;
    void runProgress(int done) override;
    bool runCancelled() const override { return cancelRequested_; }
    void endRun() override;
    bool runBusy() const override { return busy_; }
    void registerChangingCommand(QAction* action) override;
    void registerChangingCommand(QWidget* widget) override;
    void showStatus(const QString& text) override;
    void showRunReport(const QString& text) override;

signals:
    // The user pressed Cancel (or the window is to close): the run should stop.
    void cancelRequested();
    // A run ended and everything it had changed is restored.
    void runEnded();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QLabel* statusText_ = nullptr;
    QLabel* runReport_ = nullptr;
    QWidget* reportSeparator_ = nullptr;  // between the report and the status text, shown with the report
    QLabel* version_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;

    bool busy_ = false;
    bool cancelRequested_ = false;
    std::unique_ptr<BusyCursor> busyCursor_;
    // Where the keyboard focus was when the run began; it returns there.
    QPointer<QWidget> focusBeforeRun_;
    QPointer<QWidget> focusHome_;
    std::vector<QPointer<QAction>> changingActions_;
    std::vector<QPointer<QWidget>> changingWidgets_;
    std::vector<bool> actionStates_, widgetStates_;
};

// "Morvel Version " followed by major.minor.release.
QString VersionCaption();

}  // namespace app
