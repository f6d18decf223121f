#include "app/gui/termination_watch.h"

#include <gtest/gtest.h>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <csignal>

#include "app/index/catalog_files.h"
#include "app/tests/gui_window_fixture.h"
#include "app/tests/tagged_info.h"

using namespace app;
using app::testing::WaitFor;
using app::testing::WindowFixture;

// A signal to end closes the window as its close box does: the index, the
// pool and the settings of the session are saved. An open dialog is closed
// first, as its Cancel would.
TEST(TerminationWatch, ASignalToEndClosesTheWindowAndSaves) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        for (const bool dialogOpen : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + (dialogOpen ? ", a dialog open" : ""));
            WindowFixture f;
            f.Settings();
            MainWindow& w = f.Open();
            TerminationWatch watch(w);
            w.session().catalog().AddFileToCatalog(f.root + "a.pdf", app::testing::Tagged("saved"));
            QPointer<QDialog> dialog = new QDialog(&w);
            if (dialogOpen) {
                // The signal comes while the dialog waits for an answer in its own event loop.
                QTimer::singleShot(50, [&] {
                    EXPECT_EQ(QApplication::activeModalWidget(), dialog.data());
                    ::raise(signal);
                });
                EXPECT_EQ(dialog->exec(), QDialog::Rejected);
            } else {
                ASSERT_EQ(::raise(signal), 0);
            }
            ASSERT_TRUE(WaitFor([&] { return !w.isVisible(); }, 5000));
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_TRUE(w.session().closed());
            Catalog saved;
            LoadCatalog(saved, f.data);
            EXPECT_EQ(saved.JoinedMatches(f.root + "a.pdf", false), "saved");
            EXPECT_TRUE(platform::FileExists(f.data + "config.ini"));
            f.window.reset();
        }
    }
    // Once the watch has gone, the handlers from before it are back.
    EXPECT_EQ(std::signal(SIGTERM, SIG_DFL), SIG_DFL);
}
