// The search index at scale: 100,000 documents with 10 tags each out of
// 5,000 distinct tags (generated in memory), built, saved, loaded and searched.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "app/core/catalog.h"
#include "app/core/catalog_files.h"
#include "testing/temp_dir.h"

namespace {

constexpr int kDocuments = 100'000;
constexpr int kTagsPerDocument = 10;
constexpr int kDistinctTags = 5'000;
constexpr int kCategories = 50;

std::string TagName(int i) { return "tag-" + std::to_string(i); }

struct Corpus {
    std::vector<std::string> paths;
    std::vector<formats::Info> infos;
    Corpus() {
        std::mt19937 rng(42);
        for (int d = 0; d < kDocuments; ++d) {
            paths.push_back("/home/user/Documents/folder-" + std::to_string(d % 997) + "/document-" + std::to_string(d) +
                            ".pdf");
            formats::Info info;
            std::vector<int> chosen;
            while (int(chosen.size()) < kTagsPerDocument) {
                const int t = int(rng() % kDistinctTags);
                if (std::find(chosen.begin(), chosen.end(), t) == chosen.end()) chosen.push_back(t);
            }
            for (int t : chosen) info.Keywords += (info.Keywords.empty() ? "" : ";") + TagName(t);
            info.CreationDate = "D:20240115093000+01'00'";
            info.ModDate = "2024-02-01T10:00:00Z";
            infos.push_back(std::move(info));
        }
    }
};

const Corpus& TheCorpus() {
    static const Corpus corpus;
    return corpus;
}

// Every tenth tag sits in one of the pool's categories.
std::string CategoryOfTag(const std::string& tag) {
    const int n = std::atoi(tag.c_str() + 4);
    return n % 10 == 0 ? "category-" + std::to_string(n % kCategories) : std::string();
}

void Build(app::Catalog& c) {
    const Corpus& corpus = TheCorpus();
    c.SetCategoryOfTag(CategoryOfTag);
    c.Clear();
    for (size_t i = 0; i < corpus.paths.size(); ++i) c.AddFileToCatalog(corpus.paths[i], corpus.infos[i]);
}

const app::Catalog& BuiltCatalog() {
    static const app::Catalog catalog = [] {
        app::Catalog c;
        Build(c);
        return c;
    }();
    return catalog;
}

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
