// Saves that take unchanged compressed pieces over from the files on disk:
// the files are always those of a save that deflates everything, whatever
// the cache or the disk holds.

#include "app/index/catalog_file_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <functional>
#include <random>

#include "app/index/catalog_files.h"
#include "app/index/index_compression.h"
#include "bench/catalog_corpus.h"
#include "platform/file_moves.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"
#include "testing/temp_dir.h"

using namespace app;
using testing_support::TempDir;

namespace {

constexpr size_t kPiece = kDeflatePieceSize;
constexpr size_t kWindow = 32 * 1024;

// Bytes that deflate well but not trivially: words drawn from a small set.
std::vector<uint8_t> Text(size_t size, unsigned seed) {
    static const char* const kWords[] = {"tag-", "document-", "/home/user/", ".pdf;", "category-", "0", "1", "7"};
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    while (out.size() < size) {
        const std::string w = kWords[rng() % 8] + std::to_string(rng() % 3000);
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(size);
    return out;
}

// How many pieces of `after` a save may take over from a file holding
// `before`: those with the same bytes, the same bytes before them and the
// same place (last or not) in the stream.
size_t UnchangedPieces(std::span<const uint8_t> before, std::span<const uint8_t> after) {
    size_t same = 0;
    for (size_t start = 0; start == 0 || (start < after.size() && start < before.size()); start += kPiece) {
        const size_t window = std::min(kWindow, start);
        const size_t lenA = std::min(kPiece, after.size() - start), lenB = std::min(kPiece, before.size() - start);
        const bool lastA = start + kPiece >= after.size(), lastB = start + kPiece >= before.size();
        if (lenA == lenB && lastA == lastB &&
            std::equal(after.begin() + long(start - window), after.begin() + long(start + lenA),
                       before.begin() + long(start - window)))
            ++same;
    }
    return same;
}

size_t PieceCount(size_t streamSize) { return streamSize == 0 ? 1 : (streamSize + kPiece - 1) / kPiece; }

// Raw deflate of the whole stream in one go, as another program writes it:
// zlib's stream without its 2-byte header and 4-byte check.
std::vector<uint8_t> DeflateInOneGo(std::span<const uint8_t> data, int level) {
    uLongf size = compressBound(uLong(data.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, data.data(), uLong(data.size()), level);
    return {out.begin() + 2, out.begin() + long(size) - 4};
}

}  // namespace

// A stream compressed with what an earlier compression left: the bytes of a
// fresh compression every time, with exactly the unchanged pieces taken over.
TEST(DeflateReusing, TakesOverExactlyTheUnchangedPiecesAndGivesTheFreshBytes) {
    const auto base = Text(5 * kPiece + 7000, 1);
    auto edit = [&](auto change) {
        auto s = base;
        change(s);
        return s;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> stream;
    } cases[] = {
        {"unchanged", base},
        {"a byte early in piece 2", edit([](auto& s) { s[2 * kPiece + 10] ^= 1; })},
        {"a byte in the last 32 KiB of piece 2", edit([](auto& s) { s[3 * kPiece - 100] ^= 1; })},
        {"bytes inserted in piece 1", edit([](auto& s) { s.insert(s.begin() + long(kPiece + 500), 40, 'x'); })},
        {"bytes appended", edit([](auto& s) { s.insert(s.end(), 20000, 'y'); })},
        {"cut in piece 3", edit([](auto& s) { s.resize(3 * kPiece + 100); })},
        {"cut at a piece boundary", edit([](auto& s) { s.resize(2 * kPiece); })},
        {"grown to a piece boundary", edit([](auto& s) { s.resize(6 * kPiece, 'z'); })},
        {"cut to empty", {}},
    };
    const auto earlier = DeflateRawReusing({std::span<const uint8_t>(base)}, {});
    ASSERT_EQ(earlier[0].pieces.size(), PieceCount(base.size()));
    EXPECT_TRUE(DeflateRawReusing({}, {}).empty());  // no sources, no streams
    for (const auto& c : cases) {
        const auto fresh = DeflateRaw({std::span<const uint8_t>(c.stream)})[0];
        const auto out =
            DeflateRawReusing({std::span<const uint8_t>(c.stream)}, {{earlier[0].packed, &earlier[0].pieces}})[0];
        EXPECT_EQ(out.packed, fresh) << c.name;
        EXPECT_EQ(out.reused, UnchangedPieces(base, c.stream)) << c.name;
        EXPECT_EQ(out.reused + out.deflated, PieceCount(c.stream.size())) << c.name;
        // What a load finds in the bytes is what the save knew of them.
        DeflatedPieces found;
        const auto inflated = InflateRaw(out.packed, 1u << 30, &found);
        EXPECT_TRUE(std::ranges::equal(inflated.Bytes(), c.stream)) << c.name;
        EXPECT_EQ(found, out.pieces) << c.name;
        // Handed over a piece at a time (as a save writes its file): the same
        // bytes, the size told first, the same pieces and counts.
        std::vector<uint8_t> handed;
        uint64_t told = 0;
        const PackedSink sink{[&](uint64_t size) { told = size; },
                              [&](std::span<const uint8_t> b) { handed.insert(handed.end(), b.begin(), b.end()); }};
        const auto into = DeflateRawReusingInto(c.stream, {earlier[0].packed, &earlier[0].pieces}, sink);
        EXPECT_EQ(handed, fresh) << c.name;
        EXPECT_EQ(told, fresh.size()) << c.name;
        EXPECT_TRUE(into.packed.empty()) << c.name;
        EXPECT_EQ(into.pieces, out.pieces) << c.name;
        EXPECT_EQ(into.reused, out.reused) << c.name;
        EXPECT_EQ(into.deflated, out.deflated) << c.name;
    }
}

// Earlier bytes or records that do not fit, whether damaged or from another
// program: nothing wrong is taken over, and the result is the fresh one.
TEST(DeflateReusing, DamagedOrForeignEarlierBytesGiveTheFreshBytes) {
    const auto stream = Text(4 * kPiece + 999, 2);
    const auto fresh = DeflateRawReusing({std::span<const uint8_t>(stream)}, {})[0];
    ASSERT_EQ(fresh.pieces.size(), 5u);
    auto pieces = [&](auto change) {
        DeflatedPieces p = fresh.pieces;
        change(p);
        return p;
    };
    auto bytes = [&](auto change) {
        auto b = fresh.packed;
        change(b);
        return b;
    };
    const auto& p1 = fresh.pieces[1];
    const struct {
        const char* name;
        std::vector<uint8_t> packed;
        DeflatedPieces pieces;
        size_t reused;
    } cases[] = {
        {"a byte of piece 1 altered", bytes([&](auto& b) { b[(p1.begin + p1.end) / 2] ^= 0x10; }), fresh.pieces, 4},
        {"the last byte of piece 1 altered", bytes([&](auto& b) { b[p1.end - 1] ^= 0xFF; }), fresh.pieces, 4},
        {"the file cut in piece 3", bytes([&](auto& b) { b.resize(fresh.pieces[3].begin + 10); }), fresh.pieces, 3},
        {"a wrong window hash", fresh.packed, pieces([](auto& p) { p[2].windowHash ^= 1; }), 4},
        {"pieces 1 and 2 swapped", fresh.packed, pieces([](auto& p) { std::swap(p[1], p[2]); }), 3},
        {"piece 1 one byte short", fresh.packed, pieces([](auto& p) { --p[1].end; }), 4},
        {"piece 1 ending before it begins", fresh.packed, pieces([](auto& p) { std::swap(p[1].begin, p[1].end); }), 4},
        {"piece 4 beyond the end", fresh.packed, pieces([](auto& p) { p[4].end += 1000; }), 4},
        {"piece 0 as long as the file", fresh.packed, pieces([&](auto& p) { p[0].end = fresh.packed.size(); }), 4},
        {"pieces of another stream", DeflateRaw({std::span<const uint8_t>(Text(4 * kPiece + 999, 3))})[0], fresh.pieces,
         0},
        {"no pieces known", fresh.packed, {}, 0},
    };
    for (const auto& c : cases) {
        const auto out = DeflateRawReusing({std::span<const uint8_t>(stream)}, {{c.packed, &c.pieces}})[0];
        EXPECT_EQ(out.packed, fresh.packed) << c.name;
        EXPECT_EQ(out.reused, c.reused) << c.name;
    }

    // A stream deflated in one go: the load finds no piece ends (or only
    // true ones), and the save of the same stream gives our own bytes.
    for (int level : {1, 9}) {
        const auto foreign = DeflateInOneGo(stream, level);
        DeflatedPieces found;
        EXPECT_TRUE(std::ranges::equal(InflateRaw(foreign, 1u << 30, &found).Bytes(), stream));
        const auto out = DeflateRawReusing({std::span<const uint8_t>(stream)}, {{foreign, &found}})[0];
        EXPECT_EQ(out.packed, fresh.packed) << level;
    }
}

// Finding the pieces while inflating changes nothing of what is accepted.
TEST(DeflateReusing, InflatingWithPiecesRefusesWhatThePlainInflateRefuses) {
    const auto stream = Text(3 * kPiece, 4);
    const auto packed = DeflateRaw({std::span<const uint8_t>(stream)})[0];
    std::vector<uint8_t> trailing = packed;
    trailing.push_back(0);
    const std::vector<uint8_t> bad[] = {
        {},
        {packed.begin(), packed.begin() + long(packed.size() / 2)},
        {packed.begin(), packed.end() - 1},
        trailing,
        {0xFF, 0xFF, 0xFF, 0xFF},
    };
    for (const auto& b : bad) {
        DeflatedPieces found;
        EXPECT_THROW(InflateRaw(b, 1u << 30, &found), DecompressError) << b.size();
    }
    DeflatedPieces found;
    EXPECT_THROW(InflateRaw(packed, 2 * kPiece, &found), DecompressError) << "larger than allowed";
}

namespace {

// An index over `documents` documents of the benchmark collection: its
// streams fill several pieces.
Catalog BuiltIndex(int documents) {
    Catalog c;
    bench_corpus::Build(c, bench_corpus::Corpus(documents));
    return c;
}

std::array<std::vector<uint8_t>, 4> Files(const std::string& dir) {
    std::array<std::vector<uint8_t>, 4> files;
    for (CatalogTable t : kCatalogTables) files[size_t(t)] = platform::ReadWholeFile(CatalogFilePath(dir, t));
    return files;
}

std::array<std::vector<uint8_t>, 4> Streams(const Catalog& c) {
    std::array<std::vector<uint8_t>, 4> streams;
    for (CatalogTable t : kCatalogTables) streams[size_t(t)] = c.Table(t).SaveToStream();
    return streams;
}

// The files of the catalog saved into a new folder without a cache.
std::array<std::vector<uint8_t>, 4> FreshFiles(const Catalog& c) {
    TempDir dir;
    SaveCatalog(c, dir.path() + "/");
    return Files(dir.path() + "/");
}

void Retag(Catalog& c, const bench_corpus::Corpus& corpus, size_t d) {
    formats::TagList tags(';');
    tags.AddDelimitedText(corpus.infos[d].Keywords);
    c.RemoveTagsFromCatalog(corpus.paths[d], tags);
    c.AddFileToCatalog(corpus.paths[d], corpus.infos[d]);
}

class CatalogFileCacheTest : public ::testing::Test {
protected:
    static constexpr int kDocuments = 6000;
    const bench_corpus::Corpus corpus{kDocuments};
    TempDir dir;
    std::string Dir() const { return dir.path() + "/"; }

    // The built index saved, then loaded with the cache as a session does.
    void SaveAndLoad(Catalog& loaded, CatalogFileCache& cache) {
        Catalog built;
        bench_corpus::Build(built, corpus);
        SaveCatalog(built, Dir());
        loaded.SetCategoryOfTag(bench_corpus::CategoryOfTag);
        const auto ok = LoadCatalog(loaded, Dir(), cache);
        ASSERT_TRUE(ok[0] && ok[1] && ok[2] && ok[3]);
    }
};

}  // namespace

TEST_F(CatalogFileCacheTest, UnchangedIndexLoadedAndSavedOnSeveralThreadsTakesEveryPieceOver) {
    Catalog c;
    CatalogFileCache cache;
    SaveAndLoad(c, cache);
    const auto before = Files(Dir());
    size_t pieces = 0;
    for (const auto& s : Streams(c)) pieces += PieceCount(s.size());
    ASSERT_GT(pieces, 10u) << "several pieces per large table";
    // Twice: once with what the load found, once with what the save recorded.
    for (int round = 0; round < 2; ++round) {
        const CatalogSaveCounts counts = SaveCatalog(c, Dir(), cache);
        EXPECT_EQ(counts.reusedPieces, pieces) << round;
        EXPECT_EQ(counts.deflatedPieces, 0u) << round;
        EXPECT_EQ(cache.LastSave().reusedPieces, pieces);
        EXPECT_EQ(Files(Dir()), before) << round;
    }
}

// Changed documents: exactly the unchanged pieces are taken over, and the
// files are those of a save without a cache.
TEST_F(CatalogFileCacheTest, ChangesTakeOverTheUnchangedPiecesAndGiveTheFreshFiles) {
    Catalog c;
    CatalogFileCache cache;
    SaveAndLoad(c, cache);
    const struct {
        const char* name;
        std::function<void(Catalog&)> change;
    } cases[] = {
        {"one document in the middle retagged", [&](Catalog& x) { Retag(x, corpus, kDocuments / 2); }},
        {"the last 200 documents retagged",
         [&](Catalog& x) {
             for (size_t d = kDocuments - 200; d < kDocuments; ++d) Retag(x, corpus, d);
         }},
        {"a document added", [&](Catalog& x) { x.AddFileToCatalog("/new/a.pdf", corpus.infos[0]); }},
        {"the first document removed", [&](Catalog& x) { x.RemoveDocument(corpus.paths[0]); }},
        {"a tag given another category",
         [&](Catalog& x) {
             x.SetCategoryOfTag(
                 [](const std::string& t) { return t == "tag-20" ? "moved" : bench_corpus::CategoryOfTag(t); });
             Retag(x, corpus, 10);
         }},
    };
    for (const auto& k : cases) {
        const auto before = Streams(c);
        k.change(c);
        const auto after = Streams(c);
        size_t unchanged = 0;
        for (size_t t = 0; t < 4; ++t) unchanged += UnchangedPieces(before[t], after[t]);
        const CatalogSaveCounts counts = SaveCatalog(c, Dir(), cache);
        EXPECT_EQ(Files(Dir()), FreshFiles(c)) << k.name;
        EXPECT_EQ(counts.reusedPieces, unchanged) << k.name;
        EXPECT_GT(counts.reusedPieces, 0u) << k.name;
        EXPECT_GT(counts.deflatedPieces, 0u) << k.name;
    }
}

namespace {

void SetModified(const std::string& path, const timespec& when) {
    const timespec times[2] = {when, when};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec ModifiedOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mtim;
}

}  // namespace

// The files on disk changed behind the cache's back: the save gives the
// files of a save without a cache all the same.
TEST_F(CatalogFileCacheTest, FilesChangedOnDiskAfterTheLoadGiveTheFreshFiles) {
    const std::string match = CatalogFilePath(Dir(), CatalogTable::TMatch);
    const std::string doks = CatalogFilePath(Dir(), CatalogTable::TDoks);
    const struct {
        const char* name;
        std::function<void()> meddle;
    } cases[] = {
        {"replaced by another index's file",
         [&] {
             TempDir other;
             SaveCatalog(BuiltIndex(kDocuments + 10), other.path() + "/");
             platform::MoveFile(CatalogFilePath(other.path() + "/", CatalogTable::TMatch), match);
         }},
        {"cut short, time stamp kept",
         [&] {
             const timespec when = ModifiedOf(match);
             auto bytes = platform::ReadWholeFile(match);
             bytes.resize(bytes.size() * 2 / 3);
             testing_support::WriteBytes(match, bytes);
             SetModified(match, when);
         }},
        {"damaged in place, size and time stamp kept",
         [&] {
             const timespec when = ModifiedOf(doks);
             auto bytes = platform::ReadWholeFile(doks);
             for (size_t i = 0; i < bytes.size(); i += 5000) bytes[i] ^= 0x55;
             testing_support::WriteBytes(doks, bytes);
             SetModified(doks, when);
         }},
        {"removed", [&] { platform::DeleteFileAt(match); }},
    };
    for (const auto& k : cases) {
        Catalog c;
        CatalogFileCache cache;
        SaveAndLoad(c, cache);
        Retag(c, corpus, kDocuments - 1);
        k.meddle();
        SaveCatalog(c, Dir(), cache);
        EXPECT_EQ(Files(Dir()), FreshFiles(c)) << k.name;
    }
}

// A cache knows only the files it read or wrote: the files of another
// folder, or of a failed load, are not taken over.
TEST_F(CatalogFileCacheTest, TheCacheKnowsOnlyTheFilesItReadOrWrote) {
    Catalog c;
    CatalogFileCache cache;
    SaveAndLoad(c, cache);
    TempDir other;
    const CatalogSaveCounts elsewhere = SaveCatalog(c, other.path() + "/", cache);
    EXPECT_EQ(elsewhere.reusedPieces, 0u) << "another folder: other files";
    EXPECT_EQ(Files(other.path() + "/"), Files(Dir()));

    // A damaged file loads as an empty table and is not known.
    testing_support::WriteText(CatalogFilePath(Dir(), CatalogTable::TTags), "damaged");
    Catalog damaged;
    CatalogFileCache fromDamaged;
    const auto ok = LoadCatalog(damaged, Dir(), fromDamaged);
    EXPECT_FALSE(ok[size_t(CatalogTable::TTags)]);
    EXPECT_FALSE(fromDamaged.Of(CatalogTable::TTags).has_value());
    EXPECT_TRUE(fromDamaged.Of(CatalogTable::TDoks).has_value());
    SaveCatalog(damaged, Dir(), fromDamaged);
    EXPECT_EQ(Files(Dir()), FreshFiles(damaged));
}
