// One folder of 10,000 indexed documents listed as the Organize tab lists it:
// the folder read, each name matched and its tags looked up in the index
// (ListDocuments), and the same listing put into the document list widget.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/core/list_documents.h"
#include "app/gui/document_list.h"
#include "app/gui/run_status_bar.h"
#include "app/index/catalog.h"
#include "testing/temp_dir.h"

namespace {

constexpr int kDocuments = 10'000;

struct Folder {
    testing_support::TempDir dir;
    std::string folder = dir.path() + "/";
    app::Catalog catalog;
    Folder() {
        const char* extensions[] = {".pdf", ".docx", ".odt", ".jpg", ".mp3"};
        for (int i = 0; i < kDocuments; ++i) {
            const std::string name = "Document " + std::to_string(i) + extensions[i % 5];
            testing_support::WriteText(folder + name, "");
            formats::Info info;
            info.Keywords = "tag-" + std::to_string(i % 300) + ";tag-" + std::to_string(i % 7) + ";shared";
            catalog.AddFileToCatalog(folder + name, info);
        }
    }
};

const Folder& TheFolder() {
    static const Folder folder;
    return folder;
}

void BM_ListDocuments(benchmark::State& state) {
    const Folder& f = TheFolder();
    for (auto _ : state) {
        const app::DocumentListing listing = app::ListDocuments(f.folder, f.catalog);
        benchmark::DoNotOptimize(listing.rows.data());
        if (listing.rows.size() != size_t(kDocuments)) state.SkipWithError("wrong count");
    }
    state.counters["documents"] = kDocuments;
}
BENCHMARK(BM_ListDocuments)->Unit(benchmark::kMillisecond);

// The widget needs an application; offscreen, made once.
void EnsureApplication() {
    static int argc = 1;
    static char name[] = "document_list_bench";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QApplication application(argc, argv);
    }
}

void BM_DocumentListWidget(benchmark::State& state) {
    EnsureApplication();
    const Folder& f = TheFolder();
    app::RunStatusBar idle;  // no run: the list's commands follow the selection alone
    app::DocumentList list(f.catalog, idle);
    list.resize(800, 600);
    for (auto _ : state) {
        list.showFolder(f.folder);
        if (list.topLevelItemCount() != kDocuments) state.SkipWithError("wrong count");
    }
    state.counters["documents"] = kDocuments;
}
BENCHMARK(BM_DocumentListWidget)->Unit(benchmark::kMillisecond);

}  // namespace
