#pragma once
// The update check of the start-up: sent once the window is first shown,
// answered on the event loop (the window never waits), and asking its
// question only when the answer names another version. Failures are silent.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "app/core/update_check.h"

namespace app {

class StartupUpdateCheck : public QObject {
    Q_OBJECT

public:
    // `root` empty: no check. `fetcher` null: a QtHttpsFetcher with the system's CAs.
    StartupUpdateCheck(Prompter& prompter, DocumentOpener& opener, std::string root,
                       std::unique_ptr<HttpsFetcher> fetcher = nullptr, std::string ownVersion = {},
                       QObject* parent = nullptr);
    ~StartupUpdateCheck() override;

    // Starts the check when `window` is first shown.
    void startWhenShown(QWidget* window);
    // Starts the check now (the answer comes later).
    void start();

    const UpdateCheck& check() const { return *check_; }
    // The texts of the offer in the current language.
    static UpdateTexts translatedTexts();
    // The build's MORVEL_UPDATE_ROOT.
    static std::string configuredRoot();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<UpdateCheck> check_;
    // Destroyed before check_: an answer can no longer reach it.
    std::unique_ptr<HttpsFetcher> fetcher_;
    QPointer<QWidget> window_;
};

}  // namespace app
