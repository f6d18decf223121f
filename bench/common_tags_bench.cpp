// The tags shared by the selected documents, recomputed each time a document
// becomes selected: 10,000 selected documents with 10 tags each.

#include <benchmark/benchmark.h>

#include "app/core/selected_tags.h"
#include "app/core/tag_text.h"
#include "app/index/catalog.h"

namespace {

constexpr int kDocuments = 10000;
constexpr int kTagsEach = 10;

// Tags 0..2 on every document, the others spread out.
std::string TagsOf(int doc) {
    std::string text;
    for (int t = 0; t < kTagsEach; ++t) {
        if (t) text += ';';
        text += t < 3 ? "Shared Tag " + std::to_string(t) : "Tag " + std::to_string((doc * 7 + t * 13) % 500);
    }
    return text;
}

void BM_CommonTagsOfTexts(benchmark::State& state) {
    std::vector<std::vector<std::string>> tags;
    for (int d = 0; d < kDocuments; ++d) tags.push_back(formats::SplitTagText(TagsOf(d)));
    for (auto _ : state) benchmark::DoNotOptimize(app::CommonTags(tags));
}
BENCHMARK(BM_CommonTagsOfTexts)->Unit(benchmark::kMillisecond);

// The same, with each document's tags looked up in the index as the tag list
// does at every change of the selection.
void BM_CommonTagsFromTheIndex(benchmark::State& state) {
    app::Catalog catalog;
    std::vector<std::string> paths;
    for (int d = 0; d < kDocuments; ++d) {
        paths.push_back("/docs/folder/document " + std::to_string(d) + ".pdf");
        formats::Info info;
        info.Keywords = TagsOf(d);
        catalog.AddFileToCatalog(paths.back(), info);
    }
    app::SelectedTags selected(catalog);
    for (auto _ : state) {
        selected.Select(paths);
        benchmark::DoNotOptimize(selected.Shown());
    }
}
BENCHMARK(BM_CommonTagsFromTheIndex)->Unit(benchmark::kMillisecond);

}  // namespace
