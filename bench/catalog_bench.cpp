// The search index at scale: 100,000 documents (catalog_1m_bench:
// 1,000,000) with 10 tags each out of 5,000 distinct tags (generated in
// memory, bench/catalog_corpus.h), built, saved, loaded and searched, and the
// peak memory of a process that only loads the index.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/core/session.h"
#include "app/index/catalog.h"
#include "app/index/catalog_files.h"
#include "app/index/catalog_journal.h"
#include "bench/catalog_corpus.h"
#include "testing/temp_dir.h"

namespace {

using namespace bench_corpus;

void BM_BuildIndex(benchmark::State& state) {
    TheCorpus();
    for (auto _ : state) {
        app::Catalog c;
        Build(c);
        benchmark::DoNotOptimize(c.Table(app::CatalogTable::TMatch).RecordCount());
        state.counters["pairs"] = double(c.Table(app::CatalogTable::TMatch).RecordCount());
    }
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

// The index built as a rebuild fills it: cleared, every document recorded,
// then its lookups and the order of its paths built once.
void BM_RebuildIndex(benchmark::State& state) {
    TheCorpus();
    for (auto _ : state) {
        app::Catalog c;
        Build(c);
        c.PrepareAfterFill();
        benchmark::DoNotOptimize(c.Table(app::CatalogTable::TMatch).RecordCount());
    }
}
BENCHMARK(BM_RebuildIndex)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A new catalog filled as it comes and one that was filled and cleared first,
// built in turns (the new one first in every other round) so that both meet
// the same load of the machine: the medians of the two, and their ratio.
void BM_BuildNewAndClearedIndex(benchmark::State& state) {
    TheCorpus();
    std::vector<double> fresh, cleared;
    auto timed = [](auto&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    int round = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn + round) % 2 == 0) {
                app::Catalog c;
                fresh.push_back(timed([&] { Fill(c); }));
            } else {
                app::Catalog c;
                c.AddFileToCatalog(TheCorpus().paths[0], TheCorpus().infos[0]);
                c.PrepareAfterFill();
                cleared.push_back(timed([&] { Build(c); }));
            }
        }
        ++round;
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    state.counters["new_ms"] = median(fresh);
    state.counters["cleared_ms"] = median(cleared);
    state.counters["new/cleared"] = median(fresh) / median(cleared);
}
BENCHMARK(BM_BuildNewAndClearedIndex)->Unit(benchmark::kMillisecond)->Iterations(5);

// The lookups and the order of the paths, built once after a rebuild's rows
// are in (a load builds them beside its tables).
void BM_PrepareAfterFill(benchmark::State& state) {
    app::Catalog c;
    Build(c);
    for (auto _ : state) c.PrepareAfterFill();
}
BENCHMARK(BM_PrepareAfterFill)->Unit(benchmark::kMillisecond)->Iterations(3);

// A save with nothing known of the files (each iteration as the first save
// of a process): every piece is deflated.
void BM_SaveIndex(benchmark::State& state) {
    const app::Catalog& c = BuiltCatalog();
    testing_support::TempDir dir;
    for (auto _ : state) app::SaveCatalog(c, dir.path() + "/");
    int64_t bytes = 0;
    for (app::CatalogTable table : app::kCatalogTables)
        bytes += platform::FileSizeOf(app::CatalogFilePath(dir.path() + "/", table));
    state.counters["file_bytes"] = double(bytes);
}
BENCHMARK(BM_SaveIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadIndex(benchmark::State& state) {
    testing_support::TempDir dir;
    app::SaveCatalog(BuiltCatalog(), dir.path() + "/");
    for (auto _ : state) {
        app::Catalog c;
        const auto loaded = app::LoadCatalog(c, dir.path() + "/");
        if (!(loaded[0] && loaded[1] && loaded[2] && loaded[3])) state.SkipWithError("a table did not load");
        benchmark::DoNotOptimize(c.Table(app::CatalogTable::TMatch).RecordCount());
    }
}
BENCHMARK(BM_LoadIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

// The load as the session does it, noting where the files' pieces lie.
void BM_LoadIndexKnowingFiles(benchmark::State& state) {
    testing_support::TempDir dir;
    app::SaveCatalog(BuiltCatalog(), dir.path() + "/");
    for (auto _ : state) {
        app::Catalog c;
        app::CatalogFileCache cache;
        const auto loaded = app::LoadCatalog(c, dir.path() + "/", cache);
        if (!(loaded[0] && loaded[1] && loaded[2] && loaded[3])) state.SkipWithError("a table did not load");
        benchmark::DoNotOptimize(c.Table(app::CatalogTable::TMatch).RecordCount());
    }
}
BENCHMARK(BM_LoadIndexKnowingFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

// The index saved into a folder and loaded from it as at the start of a
// session: the catalog and what the cache knows of the files.
struct LoadedIndex {
    testing_support::TempDir dir;
    app::Catalog catalog;
    app::CatalogFileCache cache;
    LoadedIndex() {
        app::SaveCatalog(BuiltCatalog(), Dir());
        catalog.SetCategoryOfTag(CategoryOfTag);
        app::LoadCatalog(catalog, Dir(), cache);
    }
    std::string Dir() const { return dir.path() + "/"; }
    // Withdraws document d's tags and records them again.
    void Retag(size_t d) {
        const Corpus& corpus = TheCorpus();
        formats::TagList tags(';');
        tags.AddDelimitedText(corpus.infos[d].Keywords);
        catalog.RemoveTagsFromCatalog(corpus.paths[d], tags);
        catalog.AddFileToCatalog(corpus.paths[d], corpus.infos[d]);
    }
};

void CountPieces(benchmark::State& state, const app::CatalogSaveCounts& counts) {
    state.counters["reused"] = double(counts.reusedPieces);
    state.counters["deflated"] = double(counts.deflatedPieces);
}

// The save at the close of a session that changed nothing.
void BM_SaveUnchangedIndex(benchmark::State& state) {
    LoadedIndex index;
    app::CatalogSaveCounts counts;
    for (auto _ : state) counts = app::SaveCatalog(index.catalog, index.Dir(), index.cache);
    CountPieces(state, counts);
}
BENCHMARK(BM_SaveUnchangedIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

// The save after the tags of one document in the middle were changed.
void BM_SaveAfterOneChange(benchmark::State& state) {
    LoadedIndex index;
    app::CatalogSaveCounts counts;
    size_t d = TheCorpus().paths.size() / 2;
    for (auto _ : state) {
        state.PauseTiming();
        index.Retag(d++);
        state.ResumeTiming();
        counts = app::SaveCatalog(index.catalog, index.Dir(), index.cache);
    }
    CountPieces(state, counts);
}
BENCHMARK(BM_SaveAfterOneChange)->Unit(benchmark::kMillisecond)->Iterations(3);

// The save after the tags of the last 1,000 documents were changed.
void BM_SaveAfterChangesAtEnd(benchmark::State& state) {
    LoadedIndex index;
    app::CatalogSaveCounts counts;
    const size_t documents = TheCorpus().paths.size();
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t d = documents - 1000; d < documents; ++d) index.Retag(d);
        state.ResumeTiming();
        counts = app::SaveCatalog(index.catalog, index.Dir(), index.cache);
    }
    CountPieces(state, counts);
}
BENCHMARK(BM_SaveAfterChangesAtEnd)->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs the load probe on the folder; its peak resident memory in MiB, or -1.
double LoadPeakMiB(const std::string& dir) {
    const std::string command = std::string("'") + MORVEL_LOAD_PROBE + "' '" + dir + "'";
    FILE* out = popen(command.c_str(), "r");
    if (!out) return -1;
    double kib = -1;
    char line[256];
    while (std::fgets(line, sizeof line, out))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atof(line + 6);
    if (pclose(out) != 0) return -1;
    return kib < 0 ? -1 : kib / 1024.0;
}

// The peak memory of a process that loads the index (peak_MiB) and of one
// that loads an empty folder (empty_MiB: the program itself).
void BM_LoadIndexPeakMemory(benchmark::State& state) {
    testing_support::TempDir dir, empty;
    app::SaveCatalog(BuiltCatalog(), dir.path() + "/");
    app::SaveCatalog(app::Catalog(), empty.path() + "/");
    double peak = 0, base = 0;
    for (auto _ : state) {
        peak = LoadPeakMiB(dir.path() + "/");
        base = LoadPeakMiB(empty.path() + "/");
    }
    if (peak < 0 || base < 0) state.SkipWithError("the load probe failed");
    state.counters["peak_MiB"] = peak;
    state.counters["empty_MiB"] = base;
}
BENCHMARK(BM_LoadIndexPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// A session opened on a data folder holding the index and closed, in a probe
// process of its own (catalog_load_probe, with `mode`): the peak resident
// memory after the opening and after the close (open_MiB, close_MiB), the
// close's time (close_ms) and the index files it wrote (files_written).
void RunSessionProbe(benchmark::State& state, const char* mode) {
    testing_support::TempDir dir;
    app::SaveCatalog(BuiltCatalog(), dir.path() + "/");
    WritePool(dir.path() + "/");
    double open = -1, close = -1, seconds = -1, written = -1;
    for (auto _ : state) {
        const std::string command = std::string("'") + MORVEL_LOAD_PROBE + "' '" + dir.path() + "/' " + mode;
        FILE* out = popen(command.c_str(), "r");
        if (!out) break;
        char line[256];
        while (std::fgets(line, sizeof line, out)) {
            if (std::strncmp(line, "open VmHWM:", 11) == 0) open = std::atof(line + 11) / 1024;
            if (std::strncmp(line, "close VmHWM:", 12) == 0) close = std::atof(line + 12) / 1024;
            if (std::strncmp(line, "close_seconds:", 14) == 0) seconds = std::atof(line + 14);
            if (std::strncmp(line, "close_files_written:", 20) == 0) written = std::atof(line + 20);
        }
        if (pclose(out) != 0) open = -1;
    }
    if (open < 0 || close < 0) state.SkipWithError("the session probe failed");
    state.counters["open_MiB"] = open;
    state.counters["close_MiB"] = close;
    state.counters["close_ms"] = seconds * 1000;
    state.counters["files_written"] = written;
}

// The close of a session that changed nothing.
void BM_SessionCloseUnchanged(benchmark::State& state) { RunSessionProbe(state, "--session"); }
BENCHMARK(BM_SessionCloseUnchanged)->Unit(benchmark::kMillisecond)->Iterations(1);

// The close of a session that gave one document one more tag: the index is saved.
void BM_SessionCloseAfterOneChange(benchmark::State& state) { RunSessionProbe(state, "--session-change"); }
BENCHMARK(BM_SessionCloseAfterOneChange)->Unit(benchmark::kMillisecond)->Iterations(1);

// The start of a session on a data folder that holds the index (settings,
// pool and index loaded, and whatever the start does beside them).
void BM_SessionOpen(benchmark::State& state) {
    testing_support::TempDir dir;
    app::SaveCatalog(BuiltCatalog(), dir.path() + "/");
    WritePool(dir.path() + "/");
    size_t documents = 0;
    for (auto _ : state) {
        app::Session session(dir.path());
        session.open();
        documents = session.catalog().DocumentCount();
    }
    state.counters["documents"] = double(documents);
}
BENCHMARK(BM_SessionOpen)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The start of a session on the index whose last session changed the tags
// of 3,000 documents and ended without its close (what a start takes over
// of that session included).
void BM_SessionOpenAfterChangesWithoutClose(benchmark::State& state) {
    testing_support::TempDir dir;
    app::SaveCatalog(BuiltCatalog(), dir.path() + "/");
    WritePool(dir.path() + "/");
    {
        app::Session session(dir.path());
        session.open();
        const Corpus& corpus = TheCorpus();
        for (size_t d = 0; d < 3000; ++d) {
            formats::Info info = corpus.infos[d];
            info.Keywords += ";changed";
            session.catalog().ReindexDocument(corpus.paths[d], info);
        }
    }
    size_t changed = 0;
    for (auto _ : state) {
        app::Session session(dir.path());
        session.open();
        changed = session.catalog().DocIDsOfTag("changed").size();
    }
    state.counters["changed_documents"] = double(changed);
}
BENCHMARK(BM_SessionOpenAfterChangesWithoutClose)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_DocumentsOfATag(benchmark::State& state) {
    const app::Catalog& c = BuiltCatalog();
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(c.JoinedMatches(TagName(i++ % kDistinctTags), true));
}
BENCHMARK(BM_DocumentsOfATag)->Unit(benchmark::kMicrosecond);

void BM_TagsOfADocument(benchmark::State& state) {
    const app::Catalog& c = BuiltCatalog();
    const Corpus& corpus = TheCorpus();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(c.JoinedMatches(corpus.paths[i++ % corpus.paths.size()], false));
}
BENCHMARK(BM_TagsOfADocument)->Unit(benchmark::kMicrosecond);

void BM_FilesOfCategory(benchmark::State& state) {
    const app::Catalog& c = BuiltCatalog();
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(c.FilesOfCategory("category-" + std::to_string(i++ % kCategories)));
}
BENCHMARK(BM_FilesOfCategory)->Unit(benchmark::kMillisecond);

// One document's tags withdrawn and recorded again: the tag pipeline's index work.
void BM_RemoveAndAddTags(benchmark::State& state) {
    app::Catalog c;
    Build(c);
    const Corpus& corpus = TheCorpus();
    size_t i = 0;
    for (auto _ : state) {
        const size_t d = i++ % corpus.paths.size();
        formats::TagList tags(';');
        tags.AddDelimitedText(corpus.infos[d].Keywords);
        c.RemoveTagsFromCatalog(corpus.paths[d], tags);
        c.AddFileToCatalog(corpus.paths[d], corpus.infos[d]);
    }
}
BENCHMARK(BM_RemoveAndAddTags)->Unit(benchmark::kMicrosecond);

// One document re-indexed as a tag run does it, without and with the
// index's journal (range 1): the journal's cost for each document written.
void BM_ReindexDocumentJournaled(benchmark::State& state) {
    app::Catalog c;
    Build(c);
    c.PrepareAfterFill();
    testing_support::TempDir dir;
    app::CatalogJournal journal;
    if (state.range(0)) {
        journal.Start(dir.path() + "/", "bench", "/home/user/Documents/");
        c.SetJournal(&journal);
    }
    const Corpus& corpus = TheCorpus();
    size_t i = 0;
    for (auto _ : state) {
        const size_t d = i++ % corpus.paths.size();
        c.ReindexDocument(corpus.paths[d], corpus.infos[d]);
    }
}
BENCHMARK(BM_ReindexDocumentJournaled)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
