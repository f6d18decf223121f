#pragma once
// Scripted stand-ins for what the tag list of the selected documents needs
// from the main window: the run host and the document list.

#include <QAction>
#include <QCoreApplication>
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/gui/document_selection.h"
#include "app/gui/run_host.h"

namespace app {

// A RunHost that disables the registered commands while a run is busy and
// lets a test act at each step of the run.
class FakeRunHost : public RunHost {
public:
    void beginRun(const QString& caption, int total) override {
        statuses.push_back(caption);
        totals.push_back(total);
        busy = true;
        for (QAction* a : actions) a->setEnabled(false);
    }
    void runProgress(int done) override {
        progress.push_back(done);
        if (onProgress) onProgress(done);
        QCoreApplication::processEvents();
    }
    bool runCancelled() const override { return cancelled; }
    void endRun() override {
        busy = false;
        ++ended;
        for (QAction* a : actions) a->setEnabled(true);
    }
    bool runBusy() const override { return busy; }
    void registerChangingCommand(QAction* action) override { actions.push_back(action); }
    void registerChangingCommand(QWidget*) override {}
    void showStatus(const QString& text) override { status = text; }

    std::vector<QAction*> actions;
    QStringList statuses;
    std::vector<int> totals, progress;
    std::function<void(int)> onProgress;
    bool busy = false, cancelled = false;
    int ended = 0;
    QString status = "untouched";
};

// The document list: rows of one folder, the selected ones and the current one.
class FakeDocumentList : public DocumentSelection {
public:
    std::string folder;
    std::vector<std::string> rows;  // full paths, in list order
    std::set<std::string> selected;
    std::string current;
    int refreshes = 0;

    void Show(const std::string& f, std::vector<std::string> paths) {
        folder = f;
        rows = std::move(paths);
        selected.clear();
        current.clear();
    }
    void Select(std::initializer_list<int> indexes) {
        selected.clear();
        for (int i : indexes) selected.insert(rows[size_t(i)]);
        current = rows[size_t(*indexes.begin())];
    }
    std::string currentFolder() const override { return folder; }
    std::vector<std::string> selectedPaths() const override {
        std::vector<std::string> out;
        for (const auto& r : rows)
            if (selected.count(r)) out.push_back(r);
        return out;
    }
    std::string currentPath() const override { return current; }
    void selectFirstIfNone() override {
        if (selected.empty() && !rows.empty()) {
            selected.insert(rows[0]);
            current = rows[0];
        }
    }
    void refreshAndReselect(const std::string& f, const std::vector<std::string>& paths,
                            const std::string& cur) override {
        ++refreshes;
        if (f != folder) return;
        selected.clear();
        for (const auto& p : paths)
            if (std::find(rows.begin(), rows.end(), p) != rows.end()) selected.insert(p);
        if (std::find(rows.begin(), rows.end(), cur) != rows.end()) current = cur;
    }
};

}  // namespace app
