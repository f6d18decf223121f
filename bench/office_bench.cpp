// Reading and writing the tags of a 50 MB presentation. The package is made
// once per run: slides as deflated XML, pictures as stored random bytes.
// BM_UnpackEveryEntry shows what unpacking the whole package would cost.

#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/info.h"
#include "formats/office/office_metadata.h"
#include "formats/office/office_package.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"

namespace {

// The package's core properties part; its cp:keywords holds the starting tags "one;two".
const char* const kCore =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<cp:coreProperties "
    "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>Big deck</dc:title>"
    "<cp:keywords>one;two</cp:keywords><dcterms:modified xsi:type=\"dcterms:W3CDTF\">2024-01-01T00:00:00Z"
    "</dcterms:modified></cp:coreProperties>";

// Builds the 50 MB presentation once in a unique folder under TMPDIR (or /tmp when that is unset
// or empty) and removes the folder when destroyed.
class BigPresentation {
public:
    BigPresentation() {
        const char* tmp = std::getenv("TMPDIR");
        dir_ = platform::MakeUniqueDirectory(tmp && *tmp ? tmp : "/tmp", "morvel-bench-");
        path_ = dir_ + "/deck.pptx";
        std::mt19937_64 rng(7);
        std::vector<std::string> data;
        // The 227 entries (three parts, 200 slides, 24 pictures) stay under 300, so push_back
        // never reallocates; a reallocation would move short strings held inline and leave
        // libzip's buffer pointers stale.
        data.reserve(300);
        auto add = [&](zip_t* za, const std::string& name, std::string bytes, bool stored) {
            data.push_back(std::move(bytes));
            // With freep 0 libzip neither copies nor frees the buffer and reads it only at
            // zip_close, which is why `data` keeps every entry's bytes alive until then.
            zip_source_t* s = zip_source_buffer(za, data.back().data(), data.back().size(), 0);
            const zip_int64_t i = zip_file_add(za, name.c_str(), s, 0);
            if (i < 0) throw std::runtime_error("cannot add " + name);
            zip_set_file_compression(za, uint64_t(i), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        };
        int err = 0;
        zip_t* za = zip_open(path_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        if (!za) throw std::runtime_error("cannot create the presentation");
        add(za, "[Content_Types].xml", "<Types/>", false);
        add(za, "_rels/.rels", "<Relationships/>", false);
        add(za, "docProps/core.xml", kCore, false);
        // Slides of about 20,000 characters of text runs with random numbers, deflated, so the
        // package has many compressed entries besides the pictures.
        for (int s = 1; s <= 200; ++s) {
            std::string slide = "<p:sld>";
            while (slide.size() < 20000)
                slide += "<a:t>Slide " + std::to_string(s) + " text " + std::to_string(rng()) + "</a:t>";
            add(za, "ppt/slides/slide" + std::to_string(s) + ".xml", slide + "</p:sld>", false);
        }
        // 24 pictures of 2 MiB (2u << 20 = 2,097,152 bytes) of random bytes, stored uncompressed,
        // make up about 50 MB of the package.
        for (int m = 1; m <= 24; ++m) {
            std::string picture(2u << 20, '\0');
            for (char& c : picture) c = char(rng());
            add(za, "ppt/media/image" + std::to_string(m) + ".png", std::move(picture), true);
        }
        if (zip_close(za) != 0) throw std::runtime_error("cannot write the presentation");
    }
    ~BigPresentation() {
        // Any exception from RemoveTree is dropped, so destroying the static deck at exit cannot
        // end the program.
        try {
            platform::RemoveTree(dir_);
        } catch (...) {}
    }
    const std::string& path() const { return path_; }

private:
    std::string dir_, path_;
};

// Made on first use and shared by the three benchmarks below.
const BigPresentation& Deck() {
    static const BigPresentation deck;
    return deck;
}

void BM_ReadPptxTags(benchmark::State& state) {
    formats::Info info;
    for (auto _ : state) {
        formats::ReadDocxInfo(info, Deck().path(), formats::ReadOptions{});
        benchmark::DoNotOptimize(info.Keywords);
    }
    state.counters["MB"] = double(platform::FileSizeOf(Deck().path())) / 1e6;
}
BENCHMARK(BM_ReadPptxTags)->Unit(benchmark::kMillisecond);

void BM_UnpackEveryEntry(benchmark::State& state) {
    for (auto _ : state) {
        // The file is mapped inside the loop, so each pass also pays for the mapping; then every
        // entry is read in full, with no size limit, and the sizes are summed.
        const platform::MappedFile file(Deck().path());
        const formats::OfficePackage package(file.data(), Deck().path());
        uint64_t total = 0;
        for (uint64_t i = 0; i < package.Count(); ++i) total += package.Read(i, UINT64_MAX).size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_UnpackEveryEntry)->Unit(benchmark::kMillisecond);

void BM_WritePptxTags(benchmark::State& state) {
    formats::WriteOptions options;
    options.ChangeModifyDate = true;
    formats::Info info;
    // The starting info is read once, outside the timing; each pass changes only the keywords,
    // with a growing number so every write stores a new value.
    formats::ReadDocxInfo(info, Deck().path(), formats::ReadOptions{});
    int n = 0;
    for (auto _ : state) {
        info.Keywords = "one;two;tag" + std::to_string(++n);
        if (!formats::WriteDocxInfo(Deck().path(), info, options)) state.SkipWithError("the write failed");
    }
}
BENCHMARK(BM_WritePptxTags)->Unit(benchmark::kMillisecond);

}  // namespace
