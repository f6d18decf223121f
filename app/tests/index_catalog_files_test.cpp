/*
 * Checks the index's file layer: raw deflate that Python's zlib reads and writes, positions,
 * buffer sizes and limits of the stream compression, and catalogs that survive a save and load
 * with their key gaps and counters. It also checks that each kind of damaged file loads as an
 * empty defined table and empties the tables linking to it, and that a failing save leaves the
 * earlier files as they were. Sample builds the shared catalog; Deflate, Inflate and
 * ExpectSameTables compare through uncompressed table streams.
 */
#include "app/index/catalog_files.h"

#include <gtest/gtest.h>

#include <map>

#include "app/index/index_compression.h"
#include "app/tests/catalog_test_access.h"
#include "platform/file_listing.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"
#include "testing/temp_dir.h"

using namespace app;
using testing_support::TempDir;

namespace {

// Every test document gets the same fixed creation date, so only the keywords differ between
// documents.
formats::Info Doc(const std::string& keywords) {
    formats::Info info;
    info.Keywords = keywords;
    info.CreationDate = "D:20240115";
    return info;
}

// A catalog with rows in every table and gaps in every key sequence.
Catalog Sample() {
    // Static so the captureless category lambda can reach it; tags outside the pool, such as
    // "plain", get an empty category, which CategoryOfIndexedTag reads back later.
    static const std::map<std::string, std::string> pool = {{"red", "Colours"}, {"blue", "Colours"}, {"x", "Gone"}};
    Catalog c;
    c.SetCategoryOfTag([](const std::string& t) {
        auto it = pool.find(t);
        return it == pool.end() ? std::string() : it->second;
    });
    // Added first, this document takes docID 1, and "Gone" is the first category to be added, so
    // "Colours" later gets groupID 2, as the save test expects.
    c.AddFileToCatalog("/docs/gone.pdf", Doc("x"));
    c.AddFileToCatalog("/docs/a.pdf", Doc("red;plain"));
    c.AddFileToCatalog("/docs/b.pdf", Doc("blue;red;x"));
    formats::TagList drop(';');
    drop.Add("x");
    c.RemoveTagsFromCatalog("/docs/gone.pdf", drop);
    c.RemoveTagsFromCatalog("/docs/b.pdf", drop);  // tag x and category Gone go: gaps in TTags and TGroups
    platform::MemoryTable& doks = CatalogTestAccess::Table(c, CatalogTable::TDoks);
    // Deleting the TDoks row directly, bypassing the catalog, leaves docID 1 as a gap while the
    // key counter stays at 4; the row must exist, because the result of Locate is dereferenced.
    doks.Delete(*doks.Locate(Catalog::dokFile, "/docs/gone.pdf"));
    return c;
}

// Returns the whole output buffer, so wherever the output position is left does not matter.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& stream) {
    MemoryStream src{stream, 0}, out;
    CompressStream(src, out, false);
    return out.Data;
}

// A bufSize of 0 is the default; the buffer-size test shows that 0, negative and huge sizes all
// inflate the same bytes.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& packed, int32_t bufSize = 0) {
    MemoryStream src{packed, 0}, out;
    DecompressStream(src, bufSize, out, false);
    return out.Data;
}

// Comparing each table's saved stream covers its rows and keys at once, and a failure message
// names the table that differs.
void ExpectSameTables(const Catalog& a, const Catalog& b) {
    for (CatalogTable table : kCatalogTables)
        EXPECT_EQ(a.Table(table).SaveToStream(), b.Table(table).SaveToStream()) << CatalogTableName(table);
}

}  // namespace

// Python's zlib.decompress with wbits -15 reads raw deflate without header or check, so "True"
// shows that another program can read our files.
TEST(IndexCompression, RawDeflateThatPythonInflates) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    // A small stream (one piece) and a large one (deflated in pieces side by side).
    Catalog large;
    for (int d = 0; d < 5000; ++d) {
        std::string tags;
        // Ten distinct tags per document out of 700: t*13 stays below 700 for t up to 9. For d=1
        // and t=2, (7+26)%700 gives tag33. With 5000 documents this makes 50,000 TMatch rows,
        // enough for several pieces.
        for (int t = 0; t < 10; ++t) tags += "tag" + std::to_string((d * 7 + t * 13) % 700) + ";";
        large.AddFileToCatalog("/docs/d" + std::to_string(d) + ".pdf", Doc(tags));
    }
    for (const auto& stream :
         {Sample().Table(CatalogTable::TDoks).SaveToStream(), large.Table(CatalogTable::TMatch).SaveToStream()}) {
        TempDir dir;
        testing_support::WriteBytes(dir.file("t.dat"), Deflate(stream));
        testing_support::WriteBytes(dir.file("t.raw"), stream);
        const auto r = testing_support::RunCommand(
            "python3 -c \"import sys,zlib; d=open(sys.argv[1],'rb').read(); "
            "print(zlib.decompress(d, -15) == open(sys.argv[2],'rb').read())\" " +
            testing_support::ShellQuote(dir.file("t.dat")) + " " + testing_support::ShellQuote(dir.file("t.raw")));
        // Both the exit code and the printed line are checked, so a Python error cannot pass as a
        // mismatch that was merely not printed.
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.output, "True\n") << stream.size() << " bytes";
        EXPECT_EQ(Inflate(Deflate(stream)), stream);
    }
}

TEST(IndexCompression, InflatesWhatPythonDeflatedAtTheSameSettings) {
    // Made with zlib.compressobj(9, zlib.DEFLATED, -15, 8) from the stream of a
    // TGroups table with the one category "Work".
    const auto packed = platform::ReadWholeFile(std::string(MORVEL_TEST_DATA) + "/index/groups-work.dat");
    // 79 bytes is the exact size of that TGroups stream; re-deflating it to the same bytes shows
    // that our settings match level 9, window 15 and memLevel 8.
    const auto stream = Inflate(packed);
    ASSERT_EQ(stream.size(), 79u);
    EXPECT_EQ(Deflate(stream), packed) << "same zlib, same settings, same bytes";
    Catalog c;
    // The table loads straight from compressed bytes, and the next key after the single category
    // is 2.
    LoadCatalogTable(c, CatalogTable::TGroups, packed);
    EXPECT_EQ(c.GroupIDOfGroup("Work"), 1);
    EXPECT_EQ(c.Table(CatalogTable::TGroups).NextKeyValue(), 2);
}

TEST(IndexCompression, PositionsAndCounts) {
    const std::vector<uint8_t> data(5000, 'a');
    // The source position of 4000 is ignored: all 5000 bytes are compressed.
    MemoryStream src{data, 4000};  // compression takes the whole source, whatever its position
    MemoryStream dest{{'h', 'e', 'a', 'd'}, 4};
    // With true, the return value counts only the bytes written after the 4-byte head, and the
    // destination position goes back to 4.
    const int64_t n = CompressStream(src, dest, true);
    EXPECT_EQ(n, int64_t(dest.Size()) - 4);
    EXPECT_EQ(dest.Position, 4u) << "restored";

    MemoryStream packed{dest.Data, 4}, out{{'x'}, 1};
    // Decompression starts at the source position (4, after the head), takes a 7-byte buffer, and
    // appends after the 'x', ending at 1 + 5000.
    EXPECT_EQ(DecompressStream(packed, 7, out, false), 5000);
    EXPECT_EQ(out.Position, 5001u) << "not restored";
    EXPECT_EQ(packed.Position, packed.Size()) << "the source ends just after the compressed data";
    EXPECT_EQ(std::vector<uint8_t>(out.Data.begin() + 1, out.Data.end()), data);
}

TEST(IndexCompression, AnyBufferSizeInflatesAndDamagedDataThrows) {
    const std::vector<uint8_t> data(100000, 'z');
    const auto packed = Deflate(data);
    // Extreme sizes such as -1 and INT32_MAX must be clamped or replaced inside DecompressStream,
    // since each still gives the same 100,000 bytes.
    for (int32_t bufSize : {0, -1, 1, 3, 4096, INT32_MAX}) EXPECT_EQ(Inflate(packed, bufSize), data) << bufSize;

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } bad[] = {
        {"empty", {}},
        {"cut", std::vector<uint8_t>(packed.begin(), packed.begin() + long(packed.size() / 2))},
        {"not deflate", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"zlib header", {0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}},
    };
    // Each bad input is tried with the default buffer and with a 1-byte buffer, so the error is
    // caught however the input is fed.
    for (const auto& b : bad)
        for (int32_t bufSize : {0, 1})
            EXPECT_THROW(Inflate(b.bytes, bufSize), DecompressError) << b.name << " " << bufSize;

    // More than allowed stops early instead of growing the output without bound.
    MemoryStream src{Deflate(std::vector<uint8_t>(10'000'000, 0)), 0}, out;
    EXPECT_THROW(DecompressStream(src, 0, out, false, 1'000'000), DecompressError);
    // The output may pass the 1,000,000-byte limit by at most 64 KiB, one chunk, before the error
    // stops it.
    EXPECT_LE(out.Size(), 1'000'000u + 64 * 1024);
}

TEST(CatalogFiles, SaveAndLoadKeepKeysGapsCountersAndLookups) {
    TempDir dir;
    const std::string d = dir.path() + "/";
    Catalog saved = Sample();
    SaveCatalog(saved, d);
    // Each table is saved as a file named after it with ".dat".
    for (const char* name : CatalogTableNames) EXPECT_TRUE(platform::FileExists(d + name + ".dat")) << name;

    Catalog loaded;
    EXPECT_EQ(LoadCatalog(loaded, d), (CatalogLoadResult{true, true, true, true}));
    ExpectSameTables(saved, loaded);
    // Indexes are rebuilt from the rows, not read from the files, so the loaded table starts with
    // none.
    EXPECT_TRUE(loaded.Table(CatalogTable::TDoks).Indexes().empty()) << "the files carry no indexes";

    // Gaps stay, counters go on where they were.
    EXPECT_EQ(loaded.DocIDOfFile("/docs/a.pdf"), 2);
    EXPECT_EQ(loaded.FileOfDocID(1), "");
    // The counter continues at 4 after the deleted docID 1 and the highest key 3, instead of
    // restarting from the row count.
    EXPECT_EQ(loaded.Table(CatalogTable::TDoks).NextKeyValue(), 4);
    EXPECT_EQ(loaded.Table(CatalogTable::TTags).NextKeyValue(), saved.Table(CatalogTable::TTags).NextKeyValue());
    EXPECT_EQ(loaded.GroupIDOfGroup("Colours"), 2);
    EXPECT_EQ(loaded.FilesOfCategory("Colours"), "/docs/a.pdf;/docs/b.pdf");
    EXPECT_EQ(loaded.JoinedMatches("/docs/b.pdf", false), "blue;red");
    EXPECT_EQ(loaded.CategoryOfIndexedTag("plain"), "");

    // The update-order counter is also restored, so the next new row gets exactly the order the
    // saved table would have given.
    const int32_t order = saved.Table(CatalogTable::TDoks).NextUpdateOrder();
    EXPECT_EQ(loaded.Table(CatalogTable::TDoks).NextUpdateOrder(), order);
    loaded.AddFileToCatalog("/docs/c.pdf", Doc("plain"));
    const auto c = *loaded.Table(CatalogTable::TDoks).Locate(Catalog::dokFile, "/docs/c.pdf");
    EXPECT_EQ(loaded.Table(CatalogTable::TDoks).GetInt(c, Catalog::dokID), 4);
    EXPECT_EQ(loaded.Table(CatalogTable::TDoks).UpdateOrderOf(c), order);
    EXPECT_EQ(loaded.JoinedMatches("plain", true), "/docs/a.pdf;/docs/c.pdf");

    // A second round trip gives the same files.
    SaveCatalog(loaded, d);
    Catalog again;
    LoadCatalog(again, d);
    ExpectSameTables(loaded, again);
}

// Ten kinds of damage, each applied to each of the four tables in turn: 40 loads, each from a
// fresh save of Sample.
TEST(CatalogFiles, DamagedFilesGiveEmptyDefinedTablesAndEmptyTheTablesThatLinkToThem) {
    using Bytes = std::vector<uint8_t>;
    const Catalog good = Sample();
    // Each damage turns a table's stream into the bytes of its file, or gives nullopt for no file.
    const struct {
        const char* name;
        std::function<std::optional<Bytes>(const Bytes& stream, const std::string& table)> file;
    } damages[] = {
        {"missing", [](const Bytes&, const std::string&) { return std::optional<Bytes>(); }},
        {"empty", [](const Bytes&, const std::string&) { return std::optional<Bytes>(Bytes{}); }},
        {"wrong head",
         [](Bytes s, const std::string&) {
             s[0] = 'X';
             return std::optional(Deflate(s));
         }},
        {"cut in a row",
         [](Bytes s, const std::string&) {
             // At most 3 bytes are cut, so a stream shorter than that becomes empty instead of
             // erasing before its start.
             s.erase(s.end() - std::min<long>(3, long(s.size())), s.end());
             return std::optional(Deflate(s));
         }},
        {"state 1 without 8",
         [](Bytes s, const std::string&) {
             for (int b : {0xFE, 0x01, 0, 0, 0, 0, 0xFF}) s.push_back(uint8_t(b));
             return std::optional(Deflate(s));
         }},
        {"negative length",
         [](Bytes s, const std::string&) {
             for (size_t i = 16; i < 20; ++i) s[i] = 0xFF;  // the first field name's length
             return std::optional(Deflate(s));
         }},
        {"not deflate",
         [](const Bytes&, const std::string&) {
             return std::optional(Bytes{'h', 'e', 'l', 'l', 'o'});
         }},
        {"deflate cut short",
         [](const Bytes& s, const std::string&) {
             Bytes p = Deflate(s);
             p.resize(p.size() / 2);
             return std::optional(p);
         }},
        {"data after the compressed stream",
         [](const Bytes& s, const std::string&) {
             Bytes p = Deflate(s);
             p.push_back(0);
             return std::optional(p);
         }},
        {"another table's stream",
         [&](const Bytes&, const std::string& table) {
             // The stream of another table, with other fields: TGroups gets the TTags stream and
             // every other table gets the TGroups stream.
             return std::optional(
                 Deflate(good.Table(table == "TGroups" ? CatalogTable::TTags : CatalogTable::TGroups).SaveToStream()));
         }},
    };
    for (const auto& damage : damages) {
        for (size_t t = 0; t < CatalogTableNames.size(); ++t) {
            const std::string table = CatalogTableNames[t];
            const CatalogTable id = kCatalogTables[t];
            const std::string what = std::string(damage.name) + " " + table;
            TempDir dir;
            const std::string d = dir.path() + "/";
            SaveCatalog(good, d);
            const auto file = damage.file(good.Table(id).SaveToStream(), table);
            platform::DeleteFileAt(d + table + ".dat");
            // Without a file, the table's file is simply missing.
            if (file) testing_support::WriteBytes(d + table + ".dat", *file);

            Catalog c;
            const CatalogLoadResult loaded = LoadCatalog(c, d);
            EXPECT_FALSE(loaded[t]) << what;
            // The damaged table: empty and defined, its key counter at 1.
            Catalog fresh;
            EXPECT_EQ(c.Table(id).SaveToStream(), fresh.Table(id).SaveToStream()) << what;
            EXPECT_EQ(c.Table(id).Indexes().size(), fresh.Table(id).Indexes().size()) << what;
            // The links into it are gone; the others loaded as they were.
            const bool matchEmptied = table == "TDoks" || table == "TTags" || table == "TMatch";
            EXPECT_EQ(c.Table(CatalogTable::TMatch).RecordCount(),
                      matchEmptied ? 0u : good.Table(CatalogTable::TMatch).RecordCount())
                << what;
            if (table != "TDoks") {
                EXPECT_EQ(c.Table(CatalogTable::TDoks).SaveToStream(), good.Table(CatalogTable::TDoks).SaveToStream())
                    << what;
            }
            if (table != "TGroups") {
                EXPECT_EQ(c.Table(CatalogTable::TGroups).SaveToStream(),
                          good.Table(CatalogTable::TGroups).SaveToStream())
                    << what;
            }
            // Without TGroups the tags keep their rows, but each tag's group link is set to null,
            // so no category lists any file.
            if (table == "TGroups") {
                EXPECT_EQ(c.Table(CatalogTable::TTags).RecordCount(), good.Table(CatalogTable::TTags).RecordCount())
                    << what;
                c.Table(CatalogTable::TTags).ForEachRow([&](platform::RowId r) {
                    EXPECT_TRUE(c.Table(CatalogTable::TTags).IsNull(r, Catalog::tagGroupID)) << what;
                });
                EXPECT_EQ(c.FilesOfCategory("Colours"), "") << what;
            } else if (table != "TTags") {
                EXPECT_EQ(c.Table(CatalogTable::TTags).SaveToStream(), good.Table(CatalogTable::TTags).SaveToStream())
                    << what;
            }
            // Documents indexed afresh show only their own tags.
            c.AddFileToCatalog("/new.pdf", Doc("fresh"));
            // Keys restart in an emptied table, so links left over from the old rows would show up
            // here as extra tags.
            EXPECT_EQ(c.JoinedMatches("/new.pdf", false), "fresh") << what;
        }
    }
}

TEST(CatalogFiles, SaveReplacesAllFourFilesOrNone) {
    TempDir dir;
    const std::string d = dir.path() + "/";
    SaveCatalog(Sample(), d);
    std::map<std::string, std::vector<uint8_t>> before;
    for (const char* name : {"TDoks", "TGroups", "TTags"}) before[name] = testing_support::ReadBytes(d + name + ".dat");
    // The last file cannot be replaced.
    platform::DeleteFileAt(d + "TMatch.dat");
    // A directory named like the last file makes its replacement fail after the three earlier
    // files were written.
    platform::ForceDirectories(d + "TMatch.dat");

    Catalog changed = Sample();
    changed.AddFileToCatalog("/docs/new.pdf", Doc("new"));
    EXPECT_THROW(SaveCatalog(changed, d), platform::IoError);
    // None of the three earlier files may change when the last one fails, so a save must not
    // replace any file before all of them can be replaced.
    for (const auto& [name, bytes] : before) EXPECT_EQ(testing_support::ReadBytes(d + name + ".dat"), bytes) << name;
    const auto left = platform::ListFiles(dir.path(), {"*"}, false);
    EXPECT_EQ(left.size(), 4u) << "the three files and the set file; no temporary file is left behind";
}
