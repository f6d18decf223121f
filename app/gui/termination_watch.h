#pragma once
// Closes the main window as its close box does when the process is asked to
// end (SIGTERM, SIGINT, SIGHUP: a desktop session that ends, a kill, Ctrl+C
// in a terminal) or the desktop session ends, so that the tag pool, the
// index and the settings of the session are saved.
//
// A signal handler may do almost nothing: it writes one byte into a pipe,
// and the event loop, woken by the pipe, closes the window.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <csignal>

class QSessionManager;
class QSocketNotifier;

namespace app {

class TerminationWatch : public QObject {
    Q_OBJECT

public:
    // Takes the three signals over (one watch at a time) until it goes, when
    // their earlier handlers return.
    explicit TerminationWatch(QWidget& window, QObject* parent = nullptr);
    ~TerminationWatch() override;
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

    // What a signal or the end of the session starts: open dialogs are
    // closed as their Cancel would, then the window is closed.
    void closeWindow();

private:
    static void onSignal(int signal);
    void sessionEnds(QSessionManager& manager);

    QPointer<QWidget> window_;
    QSocketNotifier* notifier_ = nullptr;
    int pipe_[2] = {-1, -1};
    struct sigaction previous_[3] = {};
};

}  // namespace app
