// The tag pool's category lookup at the rate an index rebuild asks for it:
// 1,000,000 CategoryOfTag calls on a pool of 50 categories with 100 tags each
// (5,000 tags), three in four of them hits, some with spaces around.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/core/pool_file.h"
#include "app/core/tag_pool.h"

namespace {

constexpr int kCategories = 50;
constexpr int kTagsPerCategory = 100;
constexpr int kCalls = 1'000'000;

app::TagPool MakePool() {
    app::TagPool pool;
    for (int c = 0; c < kCategories; ++c) {
        const auto* category = pool.add(nullptr, "category-" + std::to_string(c));
        for (int t = 0; t < kTagsPerCategory; ++t)
            pool.add(category, "tag-" + std::to_string(c * kTagsPerCategory + t));
    }
    return pool;
}

std::vector<std::string> Queries() {
    std::vector<std::string> q;
    for (int i = 0; i < 4096; ++i) {
        const int n = (i * 7919) % (kCategories * kTagsPerCategory * 4 / 3);
        q.push_back((i % 5 == 0 ? " tag-" : "tag-") + std::to_string(n) + (i % 7 == 0 ? " " : ""));
    }
    return q;
}

void BM_CategoryOfTagMillionCalls(benchmark::State& state) {
    const app::TagPool pool = MakePool();
    const std::vector<std::string> queries = Queries();
    for (auto _ : state) {
        size_t found = 0;
        for (int i = 0; i < kCalls; ++i) found += !pool.categoryOfTag(queries[size_t(i) & 4095]).empty();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_CategoryOfTagMillionCalls)->Unit(benchmark::kMillisecond);

void BM_ReadPoolFile5000Tags(benchmark::State& state) {
    const std::string file = app::SerializePool(MakePool());
    for (auto _ : state) benchmark::DoNotOptimize(app::ParsePool(file).pool.size());
}
BENCHMARK(BM_ReadPoolFile5000Tags)->Unit(benchmark::kMillisecond);

}  // namespace
