/*
 * Connects the core UpdateCheck to Qt. The object owns the fetcher, supplies a parser for the
 * version document and supplies the translated texts. The check starts on a later pass of the
 * event loop after the window is first shown, so showing the window never waits on the network.
 * The destructor removes the fetcher before the check it answers to.
 */
#include "app/gui/startup_update_check.h"

#include <QEvent>
#include <QTimer>

#include "app/core/version_info.h"
#include "app/gui/build_addresses.h"
#include "app/gui/qstring_bytes.h"
#include "app/gui/qt_https_fetcher.h"
#include "app/gui/version_document.h"

namespace app {

StartupUpdateCheck::StartupUpdateCheck(Prompter& prompter, DocumentOpener& opener, std::string root,
                                       std::unique_ptr<HttpsFetcher> fetcher, std::string ownVersion, QObject* parent)
        : QObject(parent), fetcher_(fetcher ? std::move(fetcher) : std::make_unique<QtHttpsFetcher>()) {
    const VersionParser parse = [](const std::string& body) {
        // The response body becomes a QByteArray for ParseVersionDocument, and its result is
        // turned back into bytes for the check.
        return BytesOf(ParseVersionDocument(QByteArray::fromStdString(body)));
    };
    // An empty ownVersion falls back to GetVersionString, so the comparison always has a version
    // of its own.
    check_ = std::make_unique<UpdateCheck>(*fetcher_, prompter, opener, std::move(root),
                                           ownVersion.empty() ? GetVersionString() : std::move(ownVersion), parse,
                                           &StartupUpdateCheck::translatedTexts);
}

StartupUpdateCheck::~StartupUpdateCheck() {
    // The explicit resets fix the order: the fetcher goes first, then the check it would answer.
    fetcher_.reset();  // first: no answer may reach the check any more
    check_.reset();
}

std::string StartupUpdateCheck::configuredRoot() { return build::kUpdateRoot; }

UpdateTexts StartupUpdateCheck::translatedTexts() {
    return {BytesOf(tr("New Morvel version available. Do you want to open your browser to download it?")),
            BytesOf(tr("After download is completed, please close Morvel and reinstall.")),
            BytesOf(tr("Error while trying to open browser for download: %s"))};
}

void StartupUpdateCheck::startWhenShown(QWidget* window) {
    window_ = window;
    // An already visible window gets no Show event, so the start is queued on the event loop
    // instead.
    if (window->isVisible()) {
        QTimer::singleShot(0, this, [this] { start(); });
        return;
    }
    window->installEventFilter(this);
}

void StartupUpdateCheck::start() { check_->Start(); }

bool StartupUpdateCheck::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Show) {
        // The filter removes itself at the first Show, so a later hide and show does not start a
        // second check.
        window_->removeEventFilter(this);
        // After the show has been handled: the window paints first.
        QTimer::singleShot(0, this, [this] { start(); });
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace app
