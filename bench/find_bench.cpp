// The Find tab at scale, over the generated index of bench/catalog_corpus.h
// (100,000 documents of ten types, 10 of 5,000 tags each, 50 categories):
// filtering, searching by path part, building the result rows and sorting
// them by a column.

#include <benchmark/benchmark.h>

#include <numeric>

#include "app/core/find_filter.h"
#include "app/core/find_search.h"
#include "app/core/result_rows.h"
#include "bench/catalog_corpus.h"

namespace {

using namespace bench_corpus;

void Filter(benchmark::State& state, const app::FilterChoice& choice) {
    const app::Catalog& c = BuiltCatalog();
    size_t found = 0;
    for (auto _ : state) {
        const auto outcome = app::FilterResults(c, choice);
        found = outcome.Paths.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["documents"] = double(found);
}

// Two tags that the second document (a DOCX with both dates) carries together.
void BM_FilterAndTwoTagsTypesDates(benchmark::State& state) {
    const auto firstTags = formats::SplitDelimited(TheCorpus().infos[1].Keywords, ';');
    app::FilterChoice choice;
    choice.Tags = {firstTags[0], firstTags[1]};
    choice.Types = {"PDF", "DOCX", "XLSX", "ODT", "JPG", "MP3"};
    choice.CreatedFrom = 20200101;
    choice.CreatedTo = 20241231;
    choice.ModifiedFrom = 20200101;
    Filter(state, choice);
}
BENCHMARK(BM_FilterAndTwoTagsTypesDates)->Unit(benchmark::kMillisecond);

void BM_FilterAndNoTagsOneTypeOff(benchmark::State& state) {
    app::FilterChoice choice;
    choice.Types = app::FilterDocumentTypes();
    choice.Types.erase(choice.Types.begin() + 3);  // PPTX off
    Filter(state, choice);
}
BENCHMARK(BM_FilterAndNoTagsOneTypeOff)->Unit(benchmark::kMillisecond);

void BM_FilterOrThreeTagsTwoCategories(benchmark::State& state) {
    app::FilterChoice choice;
    choice.LogicAnd = false;
    choice.Tags = {TagName(1), TagName(2), TagName(3)};
    choice.Categories = {CategoryName(7), CategoryName(8)};
    Filter(state, choice);
}
BENCHMARK(BM_FilterOrThreeTagsTwoCategories)->Unit(benchmark::kMillisecond);

// "folder-1" is part of the paths of 111 of the 997 folders (about 11,000 documents).
void BM_SearchTagByPathPart(benchmark::State& state) {
    const app::Catalog& c = BuiltCatalog();
    size_t found = 0;
    for (auto _ : state) {
        found = app::SearchTag(c, "folder-1").size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["documents"] = double(found);
}
BENCHMARK(BM_SearchTagByPathPart)->Unit(benchmark::kMillisecond);

// What the Find tab waits for before it shows its answer (its status line
// counts both): the search or the filter, then the rows of the grid.
void BM_FindTabSearchByPathPart(benchmark::State& state) {
    const app::Catalog& c = BuiltCatalog();
    size_t rows = 0;
    for (auto _ : state) {
        rows = app::ResultRows(c, app::SearchTag(c, "folder-1")).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_FindTabSearchByPathPart)->Unit(benchmark::kMillisecond);

void BM_FindTabFilterNoTagsOneTypeOff(benchmark::State& state) {
    const app::Catalog& c = BuiltCatalog();
    app::FilterChoice choice;
    choice.Types = app::FilterDocumentTypes();
    choice.Types.erase(choice.Types.begin() + 3);  // PPTX off
    size_t rows = 0;
    for (auto _ : state) {
        rows = app::ResultRows(c, app::FilterResults(c, choice).Paths).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_FindTabFilterNoTagsOneTypeOff)->Unit(benchmark::kMillisecond);

void BM_ResultRowsOfAllDocuments(benchmark::State& state) {
    const app::Catalog& c = BuiltCatalog();
    const auto paths = app::PathsOfDocIDs(c, c.AllDocIDs());
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = paths;  // the rows take the paths over
        state.ResumeTiming();
        benchmark::DoNotOptimize(app::ResultRows(c, std::move(copy)));
    }
    state.counters["rows"] = double(paths.size());
}
BENCHMARK(BM_ResultRowsOfAllDocuments)->Unit(benchmark::kMillisecond);

// A title click on 100,000 rows: the column's keys are folded, then sorted.
void BM_SortResultRowsByColumn(benchmark::State& state) {
    const app::Catalog& c = BuiltCatalog();
    static const auto rows = app::ResultRows(c, app::PathsOfDocIDs(c, c.AllDocIDs()));
    for (auto _ : state) {
        app::ResultOrder order;
        std::vector<size_t> o(rows.size());
        std::iota(o.begin(), o.end(), size_t(0));
        order.Sort(rows, o, int(state.range(0)), true);
        benchmark::DoNotOptimize(o.data());
    }
}
BENCHMARK(BM_SortResultRowsByColumn)->DenseRange(0, app::kResultColumns - 1)->Unit(benchmark::kMillisecond);

}  // namespace
