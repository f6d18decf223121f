#pragma once
// Window tests: a temporary data folder and root folder, a scripted
// Prompter and opener, and a main window opened on them.

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

#include "app/gui/document_list.h"
#include "app/gui/folder_tree.h"
#include "app/gui/index_rebuild_runner.h"
#include "app/gui/main_window.h"
#include "app/gui/organize_tab.h"
#include "app/gui/run_status_bar.h"
#include "app/tests/fake_prompter.h"
#include "platform/file_moves.h"
#include "platform/file_ops.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace app::testing {

inline const std::string kMp3Fixtures = std::string(MORVEL_SOURCE_DIR) + "/formats/tests/data/mp3/";
inline const std::string kPdfFixtures = std::string(MORVEL_SOURCE_DIR) + "/formats/tests/data/pdf/";

inline void Pump() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

template <class F>
bool WaitFor(F&& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Holds the rebuild's thread at its first tag until released.
struct RebuildGate {
    std::atomic<bool> open{false};
    std::atomic<bool> reached{false};
    void Install(MainWindow& w) {
        w.indexRebuildRunner()->setCategorySnapshot([this] {
            return CategoryOfTagFn([this](const std::string&) {
                reached = true;
                while (!open) std::this_thread::yield();
                return std::string();
            });
        });
    }
};

struct WindowFixture {
    testing_support::TempDir dir;
    std::string data = dir.file("data") + "/";
    std::string root = dir.file("root") + "/";
    // A home folder of the test's own: a start without a stored root shows
    // (and indexes) the home's documents folder, never the user's.
    testing_support::ScopedEnv home{{"HOME", dir.file("home").c_str()}, {"XDG_CONFIG_HOME", nullptr}};
    FakePrompter prompter;
    FakeOpener opener;
    std::unique_ptr<MainWindow> window;

    WindowFixture() {
        platform::ForceDirectories(root);
        platform::ForceDirectories(data);
        platform::ForceDirectories(dir.file("home"));
    }
    // config.ini with the root folder and any further lines.
    void Settings(const std::string& more = "") {
        testing_support::WriteText(data + "config.ini", "[Dateien]\nVerzeichnis=" + root + "\n" + more);
    }
    std::string Put(const std::string& rel, const std::string& text = "x") {
        platform::ForceDirectories(platform::ExtractFileDir(root + rel));
        testing_support::WriteText(root + rel, text);
        return root + rel;
    }
    // A real MP3 document tagged "old;tags".
    std::string PutMp3(const std::string& rel) {
        platform::ForceDirectories(platform::ExtractFileDir(root + rel));
        platform::CopyFileKeepTimes(kMp3Fixtures + "v11-track-zero-padded.mp3", root + rel);
        return root + rel;
    }
    // A real PDF document (a file of another content under a PDF's name is
    // not read, so it is not indexed).
    std::string PutPdf(const std::string& rel) {
        platform::ForceDirectories(platform::ExtractFileDir(root + rel));
        platform::CopyFileKeepTimes(kPdfFixtures + "classic.pdf", root + rel);
        return root + rel;
    }
    // The data folder holds an index built for `root` (an empty one, made
    // before the first Open) unless a test starts without one.
    bool indexForRoot = true;
    void MakeIndexForRoot() {
        if (platform::PathExists(data + "Index.set")) return;
        Session s(data);
        s.open();
        s.installCatalog(Catalog(), root);
    }
    MainWindow& Open() {
        if (indexForRoot) MakeIndexForRoot();
        window = std::make_unique<MainWindow>(prompter, opener, MainWindowOptions{data, MORVEL_TRANSLATIONS_DIR});
        window->show();
        QApplication::setActiveWindow(window.get());
        Pump();
        return *window;
    }
    void Close() {
        window->close();
        window.reset();
    }
    OrganizeTab& Tab() { return *window->organizeTab(); }
    FolderTree& Tree() { return *Tab().folderTree(); }
    DocumentList& List() { return *Tab().documentList(); }
    std::string Status() { return window->runStatusBar()->statusLabel()->text().toStdString(); }
    // What the status bar says the last run did; "" while it says nothing.
    std::string Report() {
        const auto* label = window->runStatusBar()->findChild<QLabel*>("runReport");
        if (!label) return "<no report in the status bar>";
        return label->isVisible() ? label->text().toStdString() : "";
    }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (int i = 0; i < List().topLevelItemCount(); ++i)
            out.push_back(DocumentList::nameOf(List().topLevelItem(i)));
        return out;
    }
    void Select(std::initializer_list<const char*> names) {
        List().clearSelection();
        for (const char* n : names)
            if (QTreeWidgetItem* item = List().itemOfPath(List().currentFolder() + n)) item->setSelected(true);
    }
    bool WaitIdle() {
        return WaitFor([this] { return !window->runStatusBar()->runBusy(); });
    }
};

}  // namespace app::testing
