#pragma once
// The index rebuild beside the window, as one run of the RunHost: a worker
// thread fills a catalog of its own (BuildCatalog) from a copy of the
// settings and a frozen copy of the pool's categories, while the old index
// still answers; a completed rebuild is installed into the session, a
// cancelled or failed one is dropped. Progress (at most about 20 times a
// second) and the new index are reported by signals; the closing status
// text and the messages about it go through the host and the Prompter.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "app/index/catalog.h"

class QThread;

namespace app {

class Prompter;
class RunHost;
class Session;

class IndexRebuildRunner : public QObject {
    Q_OBJECT

public:
    IndexRebuildRunner(Session& session, RunHost& host, Prompter& prompter, QObject* parent = nullptr);
    // A rebuild still running is cancelled and waited for; its index is dropped.
    ~IndexRebuildRunner() override;

    // The categories the rebuild's thread looks tags up in, taken on the
    // window's thread when a rebuild starts (by default a frozen copy of the
    // session's pool; the function it returns runs on the rebuild's thread).
    void setCategorySnapshot(std::function<CategoryOfTagFn()> snapshot) { categorySnapshot_ = std::move(snapshot); }

    // Rebuilds the index of `root` (ending in '/'); askFirst: the user is
    // asked before. Nothing while a run of the host is busy.
    void rebuild(const std::string& root, bool askFirst);
    // The rebuild stops at its next document and keeps the old index.
    void cancel();

signals:
    // The document entering the index and how many have so far.
    void progress(const QString& path, int count);
    // A rebuilt index was installed.
    void rebuilt();

private:
    struct Job;

    void finish();

    Session& session_;
    RunHost& host_;
    Prompter& prompter_;
    std::function<CategoryOfTagFn()> categorySnapshot_;
    std::shared_ptr<Job> job_;
    QThread* thread_ = nullptr;
};

}  // namespace app
