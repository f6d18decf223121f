// Reading the tags of generated PDFs of 100 KB, 10 MB and 200 MB, beside
// reading the same file once, which is what a read must not exceed.

#include <benchmark/benchmark.h>

#include "bench/pdf_bench_files.h"
#include "formats/info.h"
#include "formats/pdf/pdf_reader.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"

namespace {

void BM_ReadPdfInfo(benchmark::State& state) {
    const std::string path = pdf_bench::MakePdf(pdf_bench::BenchDir(), size_t(state.range(0)));
    formats::Info info;
    for (auto _ : state) {
        formats::ReadPdfInfo(info, path, formats::ReadOptions{});
        benchmark::DoNotOptimize(info.Keywords);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * platform::FileSizeOf(path));
}

void BM_ReadWholeFile(benchmark::State& state) {
    const std::string path = pdf_bench::MakePdf(pdf_bench::BenchDir(), size_t(state.range(0)));
    for (auto _ : state) {
        auto bytes = platform::ReadWholeFile(path);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * platform::FileSizeOf(path));
}

}  // namespace

BENCHMARK(BM_ReadPdfInfo)->Arg(100'000)->Arg(10'000'000)->Arg(200'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWholeFile)->Arg(100'000)->Arg(10'000'000)->Arg(200'000'000)->Unit(benchmark::kMillisecond);
