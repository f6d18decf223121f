// Writing the tags of generated PDFs (the XMP packet rewritten in place and an
// update appended), beside copying the same file once, which is what a write
// should cost.

#include <benchmark/benchmark.h>

#include "bench/pdf_bench_files.h"
#include "formats/info.h"
#include "formats/pdf/pdf_reader.h"
#include "formats/pdf/pdf_writer.h"
#include "platform/file_moves.h"
#include "platform/file_ops.h"
#include "platform/safe_replace.h"

namespace {

// Copies the generated PDF of the given size to a work file named after that size, so the
// benchmarks below rewrite the copy and each size has its own file.
std::string WorkCopy(size_t bytes) {
    const std::string dir = pdf_bench::BenchDir();
    const std::string work = dir + "/write-" + std::to_string(bytes) + ".pdf";
    platform::CopyFileKeepTimes(pdf_bench::MakePdf(dir, bytes), work);
    return work;
}

void BM_WritePdfInfo(benchmark::State& state) {
    const std::string path = WorkCopy(size_t(state.range(0)));
    formats::Info info;
    int n = 0;
    for (auto _ : state) {
        // Reading the current tags and setting the new keywords happen with the timer paused, so
        // only WritePdfInfo is timed.
        state.PauseTiming();
        formats::ReadPdfInfo(info, path, formats::ReadOptions{});
        // The counter makes the keywords differ on every iteration, so each write stores new tags.
        info.Keywords = "bench;tag " + std::to_string(++n);
        state.ResumeTiming();
        if (!formats::WritePdfInfo(path, info, formats::WriteOptions{})) state.SkipWithError("write failed");
    }
    // The size is taken after the loop, so it includes whatever the writes added to the file.
    state.SetBytesProcessed(int64_t(state.iterations()) * platform::FileSizeOf(path));
}

void BM_CopyFile(benchmark::State& state) {
    const std::string path = WorkCopy(size_t(state.range(0)));
    for (auto _ : state) {
        // Each iteration copies the whole file onto its own path through a writer and commits it:
        // the cost a tag write is compared with.
        platform::AtomicFileWriter w(path);
        w.copyFrom(path, 0, uint64_t(platform::FileSizeOf(path)));
        w.commit();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * platform::FileSizeOf(path));
}

}  // namespace

BENCHMARK(BM_WritePdfInfo)->Arg(100'000)->Arg(10'000'000)->Arg(200'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFile)->Arg(100'000)->Arg(10'000'000)->Arg(200'000'000)->Unit(benchmark::kMillisecond);
