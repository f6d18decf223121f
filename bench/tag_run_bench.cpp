// A tag run as the window starts it: one tag added to (then taken from) 3,000
// real documents, through the session's own index, and the start of a session
// whose index a run changed before the process ended without its close.
//
// The documents are copies of test fixtures (DOCX written by LibreOffice, MP3
// with an ID3 v1 block) in a temporary folder, indexed once; each iteration
// is one run over all of them, alternately adding and removing the tag "Bench",
// so that every iteration writes every document. Backups are off.
//
// Counters:
//   ms_per_document  the run's time over the documents it wrote

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/core/metadata_io.h"
#include "app/core/session.h"
#include "app/core/tag_pipeline.h"
#include "platform/file_moves.h"
#include "platform/file_ops.h"
#include "platform/settings_keys.h"
#include "testing/temp_dir.h"

namespace {

constexpr int kDocuments = 3000;

std::string FixturePath(const char* name) {
    const std::string kind = std::string(name).ends_with(".mp3") ? "mp3/" : "office/";
    return std::string(MORVEL_SOURCE_DIR) + "/formats/tests/data/" + kind + name;
}

// The documents of one kind, copied into `root` and indexed by `session`.
std::vector<std::string> MakeDocuments(const std::string& root, const char* fixture, app::Session& session) {
    std::vector<std::string> paths;
    const std::string extension = std::string(fixture).substr(std::string(fixture).rfind('.'));
    for (int d = 0; d < kDocuments; ++d) {
        paths.push_back(root + "doc-" + std::to_string(d) + extension);
        platform::CopyFileKeepTimes(FixturePath(fixture), paths.back());
        formats::Info info;
        app::ReadMetaData(paths.back(), info, session.rules().read);
        session.catalog().AddFileToCatalog(paths.back(), info);
    }
    return paths;
}

void TagRun(benchmark::State& state, const char* fixture) {
    testing_support::TempDir dir;
    const std::string root = dir.file("root") + "/";
    platform::ForceDirectories(root);
    app::Session session(dir.file("data"));
    session.open();
    session.setBackupCopies(false);
    const std::vector<std::string> paths = MakeDocuments(root, fixture, session);
    int round = 0, written = 0;
    double seconds = 0;
    for (auto _ : state) {
        const app::TagChange change = round++ % 2 == 0 ? app::TagChange{{}, {"Bench"}} : app::TagChange{{"Bench"}, {}};
        const auto start = std::chrono::steady_clock::now();
        const app::TagUpdateResult r =
            app::UpdateTagsOfSelectedFiles(paths, change, session.catalog(), session.rules());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        written += r.written;
        if (r.errors > 0) state.SkipWithError("a document was not written");
    }
    state.counters["ms_per_document"] = written ? seconds * 1000 / written : 0;
}

void BM_TagRunDocx(benchmark::State& state) { TagRun(state, "libreoffice.docx"); }
BENCHMARK(BM_TagRunDocx)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

void BM_TagRunMp3(benchmark::State& state) { TagRun(state, "v11-track-zero-padded.mp3"); }
BENCHMARK(BM_TagRunMp3)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

// A session whose index a run over 3,000 documents changed, ended by the end
// of its process before its close; then the next start of the data folder
// (what it takes over of that run, if anything, included).
void BM_StartAfterARunWithoutClose(benchmark::State& state) {
    testing_support::TempDir dir;
    const std::string root = dir.file("root") + "/", data = dir.file("data");
    platform::ForceDirectories(root);
    {
        app::Session session(data);
        session.open();
        session.setBackupCopies(false);
        MakeDocuments(root, "v11-track-zero-padded.mp3", session);
        session.close({root, 800, 600});
    }
    const pid_t child = ::fork();
    if (child == 0) {
        app::Session session(data);
        session.open();
        std::vector<std::string> paths;
        for (int d = 0; d < kDocuments; ++d) paths.push_back(root + "doc-" + std::to_string(d) + ".mp3");
        app::UpdateTagsOfSelectedFiles(paths, {{}, {"Bench"}}, session.catalog(), session.rules());
        ::_exit(0);  // no close
    }
    ::waitpid(child, nullptr, 0);
    size_t documents = 0;
    for (auto _ : state) {
        app::Session session(data);
        session.open();
        documents = session.catalog().DocumentCount();
    }
    state.counters["documents"] = double(documents);
}
BENCHMARK(BM_StartAfterARunWithoutClose)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
