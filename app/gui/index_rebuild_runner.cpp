/*
 * Rebuilds the search catalog on a QThread and hands the result to the session. rebuild copies
 * what the build needs into a Job shared by the thread and the runner, starts the thread and
 * leaves the host's run open. The thread reports progress and checks for cancel through callbacks.
 * Its end is handled on the runner's thread by finish, which installs the catalog only when the
 * build ended without error or cancel. rebuild does nothing while the host reports a run busy.
 */
#include "app/gui/index_rebuild_runner.h"

#include <QThread>
#include <atomic>
#include <chrono>

#include "app/core/catalog_rebuild.h"
#include "app/core/prompter.h"
#include "app/core/run_report.h"
#include "app/core/session.h"
#include "app/gui/core_text.h"
#include "app/gui/interface_language.h"
#include "app/gui/qstring_bytes.h"
#include "app/gui/run_host.h"
#include "app/gui/slot_guard.h"
#include "platform/ini_file.h"
#include "platform/settings_keys.h"

namespace app {

// What the rebuild's thread works on: its own catalog and copy of the rules.
struct IndexRebuildRunner::Job {
    // Filled by the thread alone until finish, which installs it in the session on success.
    Catalog catalog;
    DocumentRules rules;
    const DocumentIo* io = nullptr;  // the session's
    std::string root;
    std::string shownRoot;  // the folder tree's root, ending in '/': the index is this root's
    // Set by cancel() or the destructor and polled by the build through Cancelled.
    std::atomic<bool> cancel{false};
    RebuildResult result;
    std::string error;  // what ended the rebuild early, if anything
};

IndexRebuildRunner::IndexRebuildRunner(Session& session, RunHost& host, Prompter& prompter, QObject* parent)
        : QObject(parent), session_(session), host_(host), prompter_(prompter) {
    // Read at rebuild time on the runner's thread, before the build thread starts.
    categorySnapshot_ = [this] { return session_.pool().categorySnapshot(); };
}

IndexRebuildRunner::~IndexRebuildRunner() {
    // Cancels and waits, so the thread stops using the job and `this` before the runner is gone.
    if (thread_) {
        job_->cancel = true;
        thread_->wait();
        delete thread_;
    }
}

void IndexRebuildRunner::cancel() {
    // Does nothing between runs, since finish moves job_ out.
    if (job_) job_->cancel = true;
}

void IndexRebuildRunner::rebuild(const std::string& folder, bool askFirst) {
    if (host_.runBusy()) return;
    if (askFirst && !prompter_.Confirm(BytesOf(
                        tr("This will (re)build a search index for the current root directory and subdirectories. "
                           "Depending on the number of files, it might take a while. Continue?"))))
        return;
    std::string root = folder;
    // Checked only after the confirmation. The trailing '/' is dropped for BuildCatalog except for
    // "/": "/data/docs/" gives "/data/docs", while shownRoot keeps "/data/docs/".
    if (root.empty()) return;
    if (root.size() > 1) root.pop_back();

    // The thread's lambda holds its own reference, so the job lives until both it and finish are
    // done with it.
    auto job = std::make_shared<Job>();
    job->catalog.SetTagSeparator(session_.tagSeparator());
    if (categorySnapshot_) job->catalog.SetCategoryOfTag(categorySnapshot_());
    // Rules are copied, so later changes in the session do not reach the build; io points into the
    // session and is used by the thread.
    job->rules = session_.rules();
    job->io = &session_.documents();
    job->root = root;
    job->shownRoot = folder;
    job_ = job;
    // Ended by finish() once the thread is done; until the thread runs, a
    // failure to start it ends the run here.
    RunScope run(host_, tr("Building the search index…"), 0);

    thread_ = QThread::create([this, job] {
        RebuildCallbacks callbacks;
        callbacks.Io = job->io;
        // Starts a second in the past so the first progress call passes the 50 ms check.
        auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        callbacks.Progress = [this, &last](const std::string& path, int count) {
            // At most about 20 updates a second reach the window.
            const auto now = std::chrono::steady_clock::now();
            if (now - last < std::chrono::milliseconds(50)) return;
            last = now;
            QMetaObject::invokeMethod(
                this,
                [this, p = DisplayPath(path), count] {
                    // job_ is null once finish has run, so updates still queued when the run ended
                    // are dropped.
                    if (job_) emit progress(p, count);
                },
                Qt::QueuedConnection);
        };
        callbacks.Cancelled = [job] { return job->cancel.load(); };
        // Every exception is caught so none leaves the thread; finish reads `error` instead.
        try {
            job->result = BuildCatalog(job->catalog, job->root, job->rules, callbacks);
        } catch (const std::exception& e) {
            job->error = e.what();
        } catch (...) {
            job->error = "unknown error";
        }
    });
    // finished is emitted from the ending thread; with `this` as context the lambda runs on the
    // runner's thread.
    connect(thread_, &QThread::finished, this, [this] { Guarded(prompter_, [this] { finish(); }); });
    thread_->start();
    // Released only once the thread has started, so from here finish ends the run.
    run.release();
}

void IndexRebuildRunner::finish() {
    // Waits so the thread has fully ended before it is deleted.
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    // With job_ moved out, cancel() and queued progress updates see no run.
    const std::shared_ptr<Job> job = std::move(job_);
    const RebuildResult& r = job->result;
    const bool cancelled = r.Cancelled || job->cancel.load();
    // An error outranks a cancel, and a cancel outranks a built index.
    const RebuildEnd end = !job->error.empty() ? RebuildEnd::Failed
                           : cancelled         ? RebuildEnd::Cancelled
                                               : RebuildEnd::Built;
    if (end == RebuildEnd::Built) {
        session_.installCatalog(std::move(job->catalog), job->shownRoot);
        session_.ini().Write(platform::settings::kCatalogExists, true);
    }
    // The status is cleared, the run ended and the report shown for every outcome.
    host_.showStatus(QString());
    host_.endRun();
    host_.showRunReport(
        TextOf(RebuildReport(r, end, DecimalPointOf(session_.state().CurrentLanguage), TranslateCoreText)));
    if (!job->error.empty()) {
        prompter_.ShowMessage(BytesOf(tr("The search index could not be built: %1").arg(TextOf(job->error))));
        return;
    }
    // A cancelled rebuild emits no rebuilt and lists no failed files.
    if (cancelled) return;
    emit rebuilt();
    if (!r.FailedFiles.empty()) {
        QString message = tr("%1 file(s) could not be read and are not in the index.").arg(r.FailedFiles.size());
        // At most ten paths are listed: 13 failures list 10 paths and then a "…" line.
        const size_t shown = std::min<size_t>(r.FailedFiles.size(), 10);
        for (size_t i = 0; i < shown; ++i) message += QLatin1Char('\n') + DisplayPath(r.FailedFiles[i]);
        if (r.FailedFiles.size() > shown) message += QStringLiteral("\n…");
        prompter_.ShowMessage(BytesOf(message));
    }
}

}  // namespace app
