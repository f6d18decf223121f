#include "app/gui/termination_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <stdexcept>

namespace app {

namespace {

constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};
// The pipe's writing end, for the handler (-1 while no watch is installed).
std::atomic<int> signalPipe{-1};

}  // namespace

TerminationWatch::TerminationWatch(QWidget& window, QObject* parent) : QObject(parent), window_(&window) {
    if (signalPipe.load() >= 0) throw std::logic_error("a second watch of the end signals");
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe for the end signals");
    signalPipe = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(pipe_[0], bytes, sizeof bytes) > 0) {}
        closeWindow();
    });
    struct sigaction action = {};
    action.sa_handler = &TerminationWatch::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &action, &previous_[i]);

    // The end of the desktop session: the session manager asks for the data
    // to be saved; and an application told to quit by other means saves too.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TerminationWatch::sessionEnds, Qt::DirectConnection);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (window_ && window_->isVisible()) window_->close();
    });
}

TerminationWatch::~TerminationWatch() {
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    signalPipe = -1;
    delete notifier_;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void TerminationWatch::onSignal(int) {
    const int saved = errno;
    const int fd = signalPipe.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

void TerminationWatch::closeWindow() {
    if (!window_) return;
    // A dialog open in its own event loop closes as its Cancel would (a
    // question answered No); the window closes once that loop has returned.
    bool closedDialog = false;
    for (int i = 0; i < 16; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == window_) break;
        modal->close();
        closedDialog = true;
    }
    if (closedDialog) {
        QTimer::singleShot(0, this, [this] {
            if (window_ && window_->isVisible()) window_->close();
        });
        return;
    }
    if (window_->isVisible()) window_->close();
}

void TerminationWatch::sessionEnds(QSessionManager& manager) {
    // Messages at close may be shown only when the session manager allows it.
    const bool mayAsk = manager.allowsInteraction();
    closeWindow();
    if (mayAsk) manager.release();
}

}  // namespace app
