/*
 * The window's RunHost as a status bar: the last run's report with a separator and the stretching
 * status text on the left, then the progress bar, Cancel and the version caption on the right.
 * beginRun saves each registered command's enabled state and disables it; endRun gives back
 * exactly those states, so a command disabled before the run stays disabled after it. Registered
 * entries that are found null are skipped. busy_ and cancelRequested_ are reset at both ends of a
 * run, and runProgress delivers pending events so that Cancel can be pressed while the run holds
 * the GUI thread.
 */
#include "app/gui/run_status_bar.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSizeGrip>
#include <algorithm>

#include "app/core/version_info.h"
#include "app/gui/busy_cursor.h"
#include "app/gui/qstring_bytes.h"

namespace app {

// The fixed caption followed by the version string.
QString VersionCaption() { return QStringLiteral("Morvel Version ") + TextOf(GetVersionString()); }

RunStatusBar::RunStatusBar(QWidget* parent) : QStatusBar(parent) {
    statusText_ = new QLabel(this);
    statusText_->setObjectName(QStringLiteral("statusText"));
    statusText_->setMinimumWidth(1);
    // The last run's report, shown until the next command; hidden while empty.
    runReport_ = new QLabel(this);
    runReport_->setObjectName(QStringLiteral("runReport"));
    runReport_->setMinimumWidth(1);
    runReport_->hide();
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->hide();
    reportSeparator_ = separator;
    progress_ = new QProgressBar(this);
    progress_->setMaximumWidth(200);
    progress_->hide();
    cancel_ = new QPushButton(this);
    cancel_->setObjectName(QStringLiteral("cancelRun"));
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, &RunStatusBar::requestCancel);
    version_ = new QLabel(this);
    version_->setAlignment(Qt::AlignCenter);
    version_->setText(VersionCaption());
    // Wide enough for the caption's text plus a margin of 50 pixels, so it is not cut when the bar
    // narrows.
    version_->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(version_->text()) + 50);
    // Report, separator and status text go on the left, the status text taking the spare width;
    // permanent widgets sit on the right in the order added.
    addWidget(runReport_);
    addWidget(reportSeparator_);
    addWidget(statusText_, 1);
    addPermanentWidget(progress_);
    addPermanentWidget(cancel_);
    addPermanentWidget(version_);
    retranslate();
}

RunStatusBar::~RunStatusBar() = default;

void RunStatusBar::retranslate() {
    progress_->setAccessibleName(tr("Progress"));
    runReport_->setAccessibleName(tr("Last run"));
    cancel_->setText(tr("Cancel"));
    // findChild gives null when the bar has no size grip, and then only the other names are set.
    if (auto* grip = findChild<QSizeGrip*>()) grip->setAccessibleName(tr("Resize the window"));
}

void RunStatusBar::changeEvent(QEvent* event) {
    QStatusBar::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

void RunStatusBar::registerChangingCommand(QAction* action) {
    changingActions_.emplace_back(action);
    // The state at registration is what endRun gives back; registered during a run, the command is
    // disabled at once and gets that state back at the run's end.
    actionStates_.push_back(action->isEnabled());
    if (busy_) action->setEnabled(false);
}

void RunStatusBar::registerChangingCommand(QWidget* widget) {
    changingWidgets_.emplace_back(widget);
    widgetStates_.push_back(widget->isEnabled());
    if (busy_) widget->setEnabled(false);
}

void RunStatusBar::beginRun(const QString& status, int total) {
    busy_ = true;
    cancelRequested_ = false;
    // A new run takes the previous run's report away.
    showRunReport(QString());
    // The busy cursor lasts as long as this pointer; endRun resets it.
    busyCursor_ = std::make_unique<BusyCursor>();
    // Cancel takes the focus before the commands go off: otherwise Qt hands it
    // on to the next enabled field, which may be the root field, whose end of
    // editing would start another rebuild.
    focusBeforeRun_ = QApplication::focusWidget();
    cancel_->setEnabled(true);
    cancel_->show();
    for (const QPointer<QWidget>& w : changingWidgets_)
        if (w && focusBeforeRun_ && (w == focusBeforeRun_ || w->isAncestorOf(focusBeforeRun_))) {
            cancel_->setFocus(Qt::OtherFocusReason);
            break;
        }
    for (size_t i = 0; i < changingActions_.size(); ++i)
        if (changingActions_[i]) {
            // Saved anew for each run, so a state changed between runs is the one restored.
            actionStates_[i] = changingActions_[i]->isEnabled();
            changingActions_[i]->setEnabled(false);
        }
    for (size_t i = 0; i < changingWidgets_.size(); ++i)
        if (changingWidgets_[i]) {
            widgetStates_[i] = changingWidgets_[i]->isEnabled();
            changingWidgets_[i]->setEnabled(false);
        }
    // A total of 0 gives the range 0 to 0, which QProgressBar shows as a busy indicator; a
    // negative total is treated as 0.
    progress_->setRange(0, std::max(total, 0));
    progress_->setValue(0);
    // A run that counts sets the bar's text (showCount); every other run shows its share.
    progress_->resetFormat();
    progress_->show();
    showStatus(status);
}

void RunStatusBar::runProgress(int done) {
    // With an unknown total the value is left alone; otherwise it is capped: a total of 10 and
    // `done` of 12 show 10.
    if (progress_->maximum() > 0) progress_->setValue(std::min(done, progress_->maximum()));
    // Lets the Cancel click and repaints through while the run keeps the GUI thread busy.
    QCoreApplication::processEvents();
}

void RunStatusBar::showCount(const QString& text, int count) {
    showStatus(text);
    // The count stands in for the percentage until the next beginRun resets the format.
    progress_->setFormat(QString::number(count));
}

void RunStatusBar::endRun() {
    for (size_t i = 0; i < changingActions_.size(); ++i)
        if (changingActions_[i]) changingActions_[i]->setEnabled(actionStates_[i]);
    for (size_t i = 0; i < changingWidgets_.size(); ++i)
        if (changingWidgets_[i]) changingWidgets_[i]->setEnabled(widgetStates_[i]);
    // Focus is handed back only if Cancel still holds it: to the widget focused before the run
    // when it is enabled and visible, otherwise to focusHome_.
    if (cancel_->hasFocus()) {
        if (focusBeforeRun_ && focusBeforeRun_->isEnabled() && focusBeforeRun_->isVisible())
            focusBeforeRun_->setFocus(Qt::OtherFocusReason);
        else if (focusHome_)
            focusHome_->setFocus(Qt::OtherFocusReason);
    }
    focusBeforeRun_ = nullptr;
    progress_->hide();
    cancel_->hide();
    busyCursor_.reset();
    busy_ = false;
    // Cleared so that runCancelled reports false between runs.
    cancelRequested_ = false;
    emit runEnded();
}

void RunStatusBar::requestCancel() {
    cancelRequested_ = true;
    // Disabled so further presses do nothing until the next beginRun enables it again.
    cancel_->setEnabled(false);
    emit cancelRequested();
}

void RunStatusBar::showStatus(const QString& text) { statusText_->setText(text); }

void RunStatusBar::showRunReport(const QString& text) {
    runReport_->setText(text);
    runReport_->setToolTip(text);  // the whole text where the bar is too narrow
    // The report and its separator are shown and hidden together, both following whether the text
    // is empty.
    runReport_->setVisible(!text.isEmpty());
    reportSeparator_->setVisible(!text.isEmpty());
}

}  // namespace app
