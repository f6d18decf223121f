// Shows the Find tab with results (and, with the argument "filter", the
// filter dialog over it) for looking at them under Xvfb. Quits after 4 s.

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>

#include "app/core/session.h"
#include "app/gui/filter_dialog.h"
#include "app/gui/find_tab.h"
#include "app/gui/qt_document_opener.h"
#include "app/gui/qt_prompter.h"
#include "app/gui/run_status_bar.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Only a first argument equal to "filter" opens the dialog; any other argument is ignored.
    const bool filter = argc > 1 && QString::fromLocal8Bit(argv[1]) == "filter";
    // The session keeps its data in this temporary folder, which is removed when main returns.
    const QTemporaryDir data;
    app::Session session(data.path().toStdString());
    app::Catalog& catalog = session.catalog();
    // Only four tags get a category; every other tag maps to the empty string, so it has none.
    catalog.SetCategoryOfTag([](const std::string& tag) {
        if (tag == "Invoice" || tag == "Contract") return std::string("Office");
        if (tag == "Holiday" || tag == "Family") return std::string("Private Life");
        return std::string();
    });
    const char* folders[] = {"/home/anna/Documents/2024/", "/home/anna/Documents/Work/Clients/",
                             "/home/anna/Documents/Private/"};
    const char* names[] = {"Invoice March.pdf", "contract-draft.docx", "Budget.xlsx", "Talk.pptx",
                           "Notes.odt",         "beach.jpg",           "song.mp3",    "M\xC3\xBCller letter.pdf"};
    const char* tags[] = {"Invoice;2024", "Contract;Work",  "Work;Budget", "Work",
                          "Family;Notes", "Holiday;Family", "Music",       "Contract;M\xC3\xBCller"};
    // Three folders times eight names give 24 catalogue entries, with the same tags for each name
    // in every folder.
    for (int f = 0; f < 3; ++f)
        for (int n = 0; n < 8; ++n) {
            formats::Info info;
            info.Keywords = tags[n];
            // Each entry gets its own creation stamp: the digit after "D:20240" grows with the
            // name index (1 to 8), and the next two digits with the folder (10 to 12).
            info.CreationDate = "D:20240" + std::to_string(1 + n) + std::to_string(10 + f) + "093000";
            // Names at index 0, 3 and 6 get no modification date.
            if (n % 3) info.ModDate = "2024-11-0" + std::to_string(n + 1);
            catalog.AddFileToCatalog(std::string(folders[f]) + names[n], info);
        }
    app::QtPrompter prompter;
    app::QtDocumentOpener opener;
    // The tab with the status bar below it, where its counts show.
    QMainWindow window;
    auto* status = new app::RunStatusBar;
    auto* tab = new app::FindTab(session, *status, prompter, opener, [] { return std::string("/home/anna/"); });
    window.setCentralWidget(tab);
    window.setStatusBar(status);
    // "Travel" is a category that no tag maps to.
    tab->setCategories({"Office", "Private Life", "Travel"});
    window.resize(1200, 600);
    window.show();
    // The text occurs in every folder's path, so the search matches by path.
    tab->findChild<QLineEdit*>("searchEdit")->setText("Documents");
    tab->search();
    if (filter) {
        tab->openFilter();
        auto* tagEdit = tab->filterDialog()->findChild<QLineEdit*>("tagEdit");
        // Enter splits this text at the separator into two tag entries and leaves the dialog open.
        tagEdit->setText("Work;Contract");
        emit tagEdit->returnPressed();
    }
    // After 4000 ms the event loop ends, and exec returns its exit code.
    QTimer::singleShot(4000, &application, &QApplication::quit);
    return application.exec();
}
