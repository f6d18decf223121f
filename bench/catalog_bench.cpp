// The search index at scale: 100,000 documents with 10 tags each out of
// 5,000 distinct tags (generated in memory, bench/catalog_corpus.h), built,
// saved, loaded and searched.

#include <benchmark/benchmark.h>

#include "bench/catalog_corpus.h"
#include "app/core/catalog.h"
#include "app/core/catalog_files.h"
#include "testing/temp_dir.h"

namespace {

using namespace bench_corpus;

void BM_BuildIndex(benchmark::State& state) {
    TheCorpus();
    for (auto _ : state) {
        app::Catalog c;
        Build(c);
        benchmark::DoNotOptimize(c.TMatch.RecordCount());
        state.counters["pairs"] = double(c.TMatch.RecordCount());
    }
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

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
        benchmark::DoNotOptimize(c.TMatch.RecordCount());
    }
}
BENCHMARK(BM_LoadIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DocumentsOfATag(benchmark::State& state) {
    const app::Catalog& c = BuiltCatalog();
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(c.GetMatches(TagName(i++ % kDistinctTags), true));
}
BENCHMARK(BM_DocumentsOfATag)->Unit(benchmark::kMicrosecond);

void BM_TagsOfADocument(benchmark::State& state) {
    const app::Catalog& c = BuiltCatalog();
    const Corpus& corpus = TheCorpus();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(c.GetMatches(corpus.paths[i++ % corpus.paths.size()], false));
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

}  // namespace
