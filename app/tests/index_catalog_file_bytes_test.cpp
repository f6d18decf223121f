// The four index files keep their exact bytes: an index generated from the
// benchmark collection, saved after a build and again after a load and
// changes of every kind, must give files with the SHA-256 sums below. Those
// are the sums of the files that the index code wrote before its lookups and
// loading were reworked for large indexes; other programs and older versions
// read these files.
//
// MORVEL_WRITE_GOLDEN=<folder> writes the files of this test into the folder
// as well (to see the bytes that differ).

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "app/index/catalog.h"
#include "app/index/catalog_files.h"
#include "bench/catalog_corpus.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"
#include "testing/temp_dir.h"

using namespace app;
using testing_support::TempDir;

namespace {

constexpr int kGoldenDocuments = 1500;

const bench_corpus::Corpus& SmallCorpus() {
    static const bench_corpus::Corpus corpus(kGoldenDocuments);
    return corpus;
}

// Changes that leave rows of every state in the tables: moved documents and
// tags given another category (modified), withdrawn tags and documents
// (deleted, also after a change), new documents (inserted), the rest unchanged.
void ChangeEveryWay(Catalog& c) {
    const auto& corpus = SmallCorpus();
    for (int d = 0; d < 100; d += 7) c.MoveDocument(corpus.paths[size_t(d)], corpus.paths[size_t(d)] + ".moved");
    for (int d = 0; d < 100; d += 14) c.RemoveDocument(corpus.paths[size_t(d)] + ".moved");
    for (int d = 200; d < 260; d += 3) c.RemoveDocument(corpus.paths[size_t(d)]);
    for (int d = 300; d < 400; d += 5) {
        formats::TagList tags(';');
        tags.AddDelimitedText(corpus.infos[size_t(d)].Keywords);
        formats::TagList some(';');
        for (size_t i = 0; i < tags.Count(); i += 2) some.Add(tags[i]);
        c.RemoveTagsFromCatalog(corpus.paths[size_t(d)], some);
    }
    c.SetCategoryOfTag([](const std::string& tag) {
        const int n = std::atoi(tag.c_str() + 4);
        return n % 7 == 0 ? "other-" + std::to_string(n % 5) : bench_corpus::CategoryOfTag(tag);
    });
    for (int d = 500; d < 540; ++d) c.AddFileToCatalog(corpus.paths[size_t(d)], corpus.infos[size_t(d)]);
    for (int d = 0; d < 30; ++d) {
        formats::Info info = corpus.infos[size_t(d)];
        info.Keywords += ";new-tag-" + std::to_string(d % 4);
        c.AddFileToCatalog("/home/user/New/n" + std::to_string(d) + ".pdf", info);
    }
}

// The sums, per stage and table, of the files written before the rework.
const std::map<std::string, std::array<const char*, 4>> kGoldenSums = {
    {"built",
     {"228955edbb30486b3992eb7268774df7bb1548c8ed0778025873539a5be0e289",    // TDoks
      "62579722751e51f1511763d06dc789720f9e491a084222b21ccdc43c6c2a9016",    // TGroups
      "3e146fa73d5bd5bcf5cff9b3fd69c1726b2d4ccc65b3323d444dca397d20d486",    // TTags
      "65bdee345b72a32fb821cfa70a5ac5c2482d2c406a7840fe9ef0fa3ad84734cb"}},  // TMatch
    {"changed",
     {"47eba7f1981120abeb1d26b368f19d365445e4b83f7ba3486daa929acafa9c58",
      "f1a260f60017ada97d5ef2c8ae061f0495521b147e4f152d154fd4662f9e6a93",
      "ea1879fce466150ef5684f4d6ced42ca8c727582f0c571b5eb9ca00d98b1c3db",
      "a6e5b6f3386abefe6127a1b2d0cb7f50bbe3f7e834def3cdacf507565f41bc69"}},
};

std::string Sha256Hex(const std::vector<uint8_t>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return "no digest";
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

// Saves the catalog into Dir (through the cache, when given) and compares
// the sums of its files with the stage's.
void ExpectGoldenFiles(const Catalog& c, const std::string& stage, const std::string& dir,
                       CatalogFileCache* cache = nullptr) {
    if (cache)
        SaveCatalog(c, dir, *cache);
    else
        SaveCatalog(c, dir);
    if (const char* out = std::getenv("MORVEL_WRITE_GOLDEN"); out && *out) {
        platform::ForceDirectories(std::string(out) + "/" + stage);
        SaveCatalog(c, std::string(out) + "/" + stage + "/");
    }
    for (CatalogTable table : kCatalogTables) {
        const auto bytes = platform::ReadWholeFile(CatalogFilePath(dir, table));
        EXPECT_EQ(Sha256Hex(bytes), kGoldenSums.at(stage)[size_t(table)])
            << stage << ": " << CatalogTableName(table) << " (" << bytes.size() << " bytes) differs";
    }
}

}  // namespace

TEST(CatalogFileBytes, BuiltLoadedAndChangedIndexKeepsItsBytes) {
    TempDir built, resaved, changed, again;
    Catalog c;
    bench_corpus::Build(c, SmallCorpus());
    ExpectGoldenFiles(c, "built", built.path() + "/");

    // Loaded and saved unchanged: the same bytes again.
    Catalog loaded;
    loaded.SetCategoryOfTag(bench_corpus::CategoryOfTag);
    const auto ok = LoadCatalog(loaded, built.path() + "/");
    ASSERT_TRUE(ok[0] && ok[1] && ok[2] && ok[3]);
    ExpectGoldenFiles(loaded, "built", resaved.path() + "/");

    ChangeEveryWay(loaded);
    ExpectGoldenFiles(loaded, "changed", changed.path() + "/");

    // The changed files loaded and saved: their bytes once more, and the
    // lookups of the loaded index answer as those of the changed one.
    Catalog reloaded;
    const auto ok2 = LoadCatalog(reloaded, changed.path() + "/");
    ASSERT_TRUE(ok2[0] && ok2[1] && ok2[2] && ok2[3]);
    ExpectGoldenFiles(reloaded, "changed", again.path() + "/");
    const auto& corpus = SmallCorpus();
    for (int d : {0, 7, 14, 21, 201, 300, 305, 501, 1499}) {
        for (const std::string& path : {corpus.paths[size_t(d)], corpus.paths[size_t(d)] + ".moved"})
            EXPECT_EQ(reloaded.JoinedMatches(path, false), loaded.JoinedMatches(path, false)) << path;
    }
    for (int t : {0, 7, 10, 49, 70, 4990})
        EXPECT_EQ(reloaded.JoinedMatches(bench_corpus::TagName(t), true),
                  loaded.JoinedMatches(bench_corpus::TagName(t), true));
    for (const char* g : {"category-0", "category-7", "other-0", "other-3", "nothing"})
        EXPECT_EQ(reloaded.FilesOfCategory(g), loaded.FilesOfCategory(g)) << g;
}

// Saved again and again in one folder, as a session does, the pieces taken
// over from the files there: the same bytes.
TEST(CatalogFileBytes, SavesThatTakeOverPiecesKeepTheBytes) {
    TempDir dir;
    const std::string folder = dir.path() + "/";
    Catalog c;
    bench_corpus::Build(c, SmallCorpus());
    CatalogFileCache cache;
    ExpectGoldenFiles(c, "built", folder, &cache);
    EXPECT_EQ(cache.LastSave().reusedPieces, 0u);

    Catalog loaded;
    loaded.SetCategoryOfTag(bench_corpus::CategoryOfTag);
    CatalogFileCache fromLoad;
    const auto ok = LoadCatalog(loaded, folder, fromLoad);
    ASSERT_TRUE(ok[0] && ok[1] && ok[2] && ok[3]);
    ExpectGoldenFiles(loaded, "built", folder, &fromLoad);
    EXPECT_EQ(fromLoad.LastSave().deflatedPieces, 0u);

    ChangeEveryWay(loaded);
    ExpectGoldenFiles(loaded, "changed", folder, &fromLoad);
    ExpectGoldenFiles(loaded, "changed", folder, &fromLoad);
    EXPECT_EQ(fromLoad.LastSave().deflatedPieces, 0u);
}

// An index large enough that its tables are loaded and their lookups built
// on several threads: the loaded index answers as the built one.
TEST(CatalogFileBytes, LargeIndexLoadsOnSeveralThreadsWithItsLookups) {
    const bench_corpus::Corpus corpus(7000);  // 70,000 pairs
    Catalog built;
    bench_corpus::Build(built, corpus);
    TempDir dir;
    SaveCatalog(built, dir.path() + "/");
    Catalog loaded;
    const auto ok = LoadCatalog(loaded, dir.path() + "/");
    ASSERT_TRUE(ok[0] && ok[1] && ok[2] && ok[3]);
    EXPECT_EQ(loaded.Table(CatalogTable::TMatch).RecordCount(), 70000u);
    // The loaded index sorts its lists by the order of its paths (built on the
    // load's TDoks thread), the built one by their texts: the same lists.
    EXPECT_TRUE(loaded.PathOrderFits());
    EXPECT_FALSE(built.PathOrderFits());
    for (int t = 0; t < 5000; t += 499)
        EXPECT_EQ(loaded.JoinedMatches(bench_corpus::TagName(t), true),
                  built.JoinedMatches(bench_corpus::TagName(t), true));
    for (size_t d = 0; d < corpus.paths.size(); d += 997)
        EXPECT_EQ(loaded.JoinedMatches(corpus.paths[d], false), built.JoinedMatches(corpus.paths[d], false));
    for (int g = 0; g < bench_corpus::kCategories; g += 7)
        EXPECT_EQ(loaded.FilesOfCategory(bench_corpus::CategoryName(g)),
                  built.FilesOfCategory(bench_corpus::CategoryName(g)));
    EXPECT_EQ(loaded.DocIDOfFile(corpus.paths[6999]), 7000);
    EXPECT_EQ(loaded.FileOfDocID(1), corpus.paths[0]);
}
