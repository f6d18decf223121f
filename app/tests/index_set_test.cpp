// The four index files as one set: a save ended at any step leaves the old
// set or the new one; files that do not belong together are a damaged
// index; hostile files are refused within a fixed amount of memory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/session.h"
#include "app/index/catalog_files.h"
#include "app/tests/tagged_info.h"
#include "platform/file_listing.h"
#include "platform/file_moves.h"
#include "platform/file_ops.h"
#include "testing/child_process.h"
#include "testing/temp_dir.h"

using namespace app;
using app::testing::Tagged;
using testing_support::RunInChild;
using testing_support::TempDir;

namespace {

// An index of `documents` documents with tags in categories; `seed` makes
// indexes that differ in every table.
Catalog MakeIndex(int documents, int seed) {
    Catalog c;
    c.SetCategoryOfTag([seed](const std::string& tag) {
        return !tag.empty() && tag.back() % 3 == 0 ? "group-" + std::to_string(seed) + tag.substr(tag.size() - 1)
                                                   : std::string();
    });
    for (int d = 0; d < documents; ++d) {
        std::string tags;
        for (int t = 0; t < 3; ++t) tags += "tag" + std::to_string(seed * 100 + (d * 7 + t * 5) % 40) + ";";
        c.AddFileToCatalog("/docs/" + std::to_string(seed) + "/d" + std::to_string(d) + ".pdf", Tagged(tags));
    }
    return c;
}

bool SameTables(const Catalog& a, const Catalog& b) {
    for (CatalogTable table : kCatalogTables)
        if (a.Table(table).SaveToStream() != b.Table(table).SaveToStream()) return false;
    return true;
}

std::vector<std::string> NamesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const std::string& path : platform::ListFiles(dir, {"*"}, false))
        names.push_back(platform::ExtractFileName(path));
    std::sort(names.begin(), names.end());
    return names;
}

// The steps of a save, by name, in their order.
std::vector<std::string> SaveSteps() {
    TempDir dir;
    std::vector<std::string> steps;
    SaveCatalog(MakeIndex(5, 1), dir.path() + "/", nullptr, [&](std::string_view step) { steps.emplace_back(step); });
    return steps;
}

}  // namespace

// A save ended at each of its steps (between every write, flush and rename)
// by the end of its process, then a load: the old set or the new one, never
// a mix and never a damaged index; and the next start removes what the
// ended save left. The same for the very first save, and for a save over the
// files of an earlier version, which wrote no set file.
TEST(IndexSet, ASaveEndedAtAnyStepLeavesTheOldSetOrTheNewOne) {
    const Catalog before = MakeIndex(30, 1), after = MakeIndex(45, 2);
    const std::vector<std::string> steps = SaveSteps();
    ASSERT_EQ(steps.size(), 21u);
    const size_t committed = size_t(std::find(steps.begin(), steps.end(), "set file in place") - steps.begin());
    ASSERT_LT(committed, steps.size());

    const struct {
        const char* name;
        std::function<void(const std::string& dir)> prepare;
        bool oldIndex;  // false: there was none
    } scenarios[] = {
        {"the first save", [](const std::string&) {}, false},
        {"a later save", [&](const std::string& dir) { SaveCatalog(before, dir); }, true},
        {"a save over an earlier version's files",
         [&](const std::string& dir) {
             SaveCatalog(before, dir);
             platform::DeleteFileAt(IndexSetPath(dir));
         },
         true},
    };
    for (const auto& scenario : scenarios) {
        for (size_t s = 0; s < steps.size(); ++s) {
            SCOPED_TRACE(std::string(scenario.name) + ", ended after: " + steps[s]);
            TempDir folder;
            const std::string dir = folder.path() + "/";
            scenario.prepare(dir);
            const int ended = RunInChild([&] {
                SaveCatalog(after, dir, nullptr, [&](std::string_view step) {
                    if (step == steps[s]) ::_exit(0);
                });
                return 3;  // the step never came
            });
            ASSERT_EQ(ended, 0);

            Catalog loaded;
            const IndexLoad load = LoadIndexFiles(loaded, dir);
            EXPECT_FALSE(load.damaged);
            EXPECT_TRUE(load.pendingFiles.empty());
            if (s >= committed) {
                EXPECT_EQ(load.tables, (CatalogLoadResult{true, true, true, true}));
                EXPECT_TRUE(SameTables(loaded, after)) << "the new set";
            } else if (scenario.oldIndex) {
                EXPECT_EQ(load.tables, (CatalogLoadResult{true, true, true, true}));
                EXPECT_TRUE(SameTables(loaded, before)) << "the old set";
            } else {
                EXPECT_EQ(load.tables, (CatalogLoadResult{false, false, false, false}));
                EXPECT_TRUE(SameTables(loaded, Catalog())) << "no index, as before the save";
            }

            // The next start: the same index, and no temporary file left.
            Session session(dir);
            session.open();
            EXPECT_FALSE(session.indexRefused());
            EXPECT_EQ(session.catalog().DocumentCount(), loaded.DocumentCount());
            for (const std::string& name : NamesIn(dir)) EXPECT_FALSE(name.ends_with(".tmp")) << name;
        }
    }
}

// Files that do not belong together, a file missing, or a damaged set file:
// a damaged index (reported until a rebuild), and no table that a file not
// of the set would fill. The files of an earlier version load as they are.
TEST(IndexSet, FilesThatAreNotOneSetAreADamagedIndex) {
    const Catalog mine = MakeIndex(20, 1), other = MakeIndex(25, 2);
    TempDir elsewhere;
    SaveCatalog(other, elsewhere.path() + "/");
    auto otherFile = [&](CatalogTable t) {
        return testing_support::ReadBytes(CatalogFilePath(elsewhere.path() + "/", t));
    };

    const struct {
        const char* name;
        std::function<void(const std::string& dir)> meddle;
        bool damaged;
        CatalogLoadResult tables;  // which tables load
    } cases[] = {
        {"one set", [](const std::string&) {}, false, {true, true, true, true}},
        {"TDoks.dat of another set",
         [&](const std::string& dir) {
             testing_support::WriteBytes(CatalogFilePath(dir, CatalogTable::TDoks), otherFile(CatalogTable::TDoks));
         },
         true,
         {false, true, true, false}},
        {"TTags.dat of another set",
         [&](const std::string& dir) {
             testing_support::WriteBytes(CatalogFilePath(dir, CatalogTable::TTags), otherFile(CatalogTable::TTags));
         },
         true,
         {true, true, false, false}},
        {"TGroups.dat of another set",
         [&](const std::string& dir) {
             testing_support::WriteBytes(CatalogFilePath(dir, CatalogTable::TGroups), otherFile(CatalogTable::TGroups));
         },
         true,
         {true, false, true, true}},
        {"TMatch.dat missing",
         [](const std::string& dir) { platform::DeleteFileAt(CatalogFilePath(dir, CatalogTable::TMatch)); },
         true,
         {true, true, true, false}},
        {"every table file missing",
         [](const std::string& dir) {
             for (CatalogTable t : kCatalogTables) platform::DeleteFileAt(CatalogFilePath(dir, t));
         },
         true,
         {false, false, false, false}},
        {"the set file damaged",
         [](const std::string& dir) {
             testing_support::WriteText(IndexSetPath(dir), "Morvel index set 1\nTDoks.dat 1 x\n");
         },
         true,
         {false, false, false, false}},
        {"the set file naming a file outside the folder",
         [](const std::string& dir) {
             std::string text = testing_support::ReadText(IndexSetPath(dir));
             text.replace(text.find(" .TDoks"), 2, " ../.T");
             testing_support::WriteText(IndexSetPath(dir), text);
         },
         true,
         {false, false, false, false}},
        {"an earlier version's files",
         [](const std::string& dir) { platform::DeleteFileAt(IndexSetPath(dir)); },
         false,
         {true, true, true, true}},
        {"an earlier version's files, TMatch.dat missing",
         [](const std::string& dir) {
             platform::DeleteFileAt(IndexSetPath(dir));
             platform::DeleteFileAt(CatalogFilePath(dir, CatalogTable::TMatch));
         },
         true,
         {true, true, true, false}},
        {"an earlier version's files, TTags.dat damaged",
         [](const std::string& dir) {
             platform::DeleteFileAt(IndexSetPath(dir));
             testing_support::WriteText(CatalogFilePath(dir, CatalogTable::TTags), "damaged");
         },
         true,
         {true, true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::string dir = folder.path() + "/";
        SaveCatalog(mine, dir);
        c.meddle(dir);
        Catalog loaded;
        const IndexLoad load = LoadIndexFiles(loaded, dir);
        EXPECT_EQ(load.damaged, c.damaged);
        EXPECT_EQ(load.tables, c.tables);
        for (size_t t = 0; t < kCatalogTables.size(); ++t) {
            const CatalogTable table = kCatalogTables[t];
            // Without their categories, the tags lose their links to them.
            const bool groupsLost = table == CatalogTable::TTags && !c.tables[size_t(CatalogTable::TGroups)];
            if (!c.tables[t]) {
                EXPECT_EQ(loaded.Table(table).RecordCount(), 0u) << CatalogTableName(table);
            } else if (!groupsLost) {
                EXPECT_EQ(loaded.Table(table).SaveToStream(), mine.Table(table).SaveToStream());
            }
        }
        // No document shows a tag it does not carry.
        loaded.Table(CatalogTable::TDoks).ForEachRow([&](platform::RowId r) {
            const std::string path = loaded.Table(CatalogTable::TDoks).GetText(r, Catalog::dokFile);
            const std::string tags = loaded.JoinedMatches(path, false);
            EXPECT_TRUE(tags.empty() || tags == mine.JoinedMatches(path, false)) << path;
        });
    }
}

// A set file (damaged, or made by hand) that names as the file of one table
// to rename into place a file of another table, or one of the set's own
// files: nothing is renamed, and the index is damaged.
TEST(IndexSet, ASetFileRenamesOnlyAFileOfItsOwnTable) {
    for (const std::string name : {".x", "TDoks.dat"}) {
        SCOPED_TRACE(name);
        TempDir folder;
        const std::string dir = folder.path() + "/";
        SaveCatalog(MakeIndex(10, 1), dir);
        platform::CopyFileKeepTimes(CatalogFilePath(dir, CatalogTable::TDoks), dir + ".x");
        const auto doks = testing_support::ReadBytes(CatalogFilePath(dir, CatalogTable::TDoks));
        // The line of TGroups.dat with the numbers of TDoks.dat, naming `name`.
        std::string text = testing_support::ReadText(IndexSetPath(dir));
        const size_t doksLine = text.find("TDoks.dat "), groupsLine = text.find("TGroups.dat ");
        const std::string numbers =
            text.substr(doksLine + 10, text.rfind(' ', text.find('\n', doksLine)) - doksLine - 10);
        text.replace(groupsLine, text.find('\n', groupsLine) - groupsLine, "TGroups.dat " + numbers + " " + name);
        testing_support::WriteText(IndexSetPath(dir), text);

        Catalog loaded;
        const IndexLoad load = LoadIndexFiles(loaded, dir);
        EXPECT_TRUE(load.damaged);
        EXPECT_FALSE(load.tables[size_t(CatalogTable::TGroups)]);
        EXPECT_EQ(testing_support::ReadBytes(dir + name), doks);
        EXPECT_NE(testing_support::ReadBytes(CatalogFilePath(dir, CatalogTable::TGroups)), doks);
    }
}

namespace {

// A raw DEFLATE file written as its stream is made, a piece at a time.
class DeflateFile {
public:
    explicit DeflateFile(const std::string& path) : out_(path, std::ios::binary) {
        deflateInit2(&z_, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    }
    ~DeflateFile() { deflateEnd(&z_); }
    void Add(const std::vector<uint8_t>& bytes) { Run(bytes, Z_NO_FLUSH); }
    void Finish() { Run({}, Z_FINISH); }

private:
    void Run(const std::vector<uint8_t>& bytes, int flush) {
        z_.next_in = const_cast<Bytef*>(bytes.data());
        z_.avail_in = uInt(bytes.size());
        std::vector<uint8_t> buffer(1 << 16);
        do {
            z_.next_out = buffer.data();
            z_.avail_out = uInt(buffer.size());
            deflate(&z_, flush);
            out_.write(reinterpret_cast<const char*>(buffer.data()), std::streamsize(buffer.size() - z_.avail_out));
        } while (z_.avail_out == 0 || (flush == Z_FINISH && z_.avail_in != 0));
    }
    z_stream z_{};
    std::ofstream out_;
};

void Put32(std::vector<uint8_t>& b, int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

// An appended TDoks row: key, path, no dates.
std::vector<uint8_t> DokRow(int32_t order, int32_t key, const std::string& path) {
    std::vector<uint8_t> row = {0xFE, 0x04};
    Put32(row, order);
    row.push_back(0x0C);  // the dates null
    Put32(row, key);
    Put32(row, int32_t(path.size()));
    row.insert(row.end(), path.begin(), path.end());
    return row;
}

// An index file of `head` and then `row` again and again.
void Repeated(const std::string& file, const std::vector<uint8_t>& head, const std::vector<uint8_t>& row, int times) {
    DeflateFile f(file);
    f.Add(head);
    std::vector<uint8_t> rows;
    for (int i = 0; i < 1'000'000 && i < times; ++i) rows.insert(rows.end(), row.begin(), row.end());
    for (int done = 0; done < times; done += 1'000'000) f.Add(rows);
    f.Finish();
}

}  // namespace

namespace {

// The size of the raw DEFLATE stream in `file`; nullopt when it does not inflate whole.
std::optional<uint64_t> InflatedSize(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    z_stream z{};
    inflateInit2(&z, -15);
    std::vector<uint8_t> buffer(1 << 20), out(1 << 20);
    int rc = Z_OK;
    while (rc == Z_OK && in.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(buffer.size())).gcount()) {
        z.next_in = buffer.data();
        z.avail_in = uInt(in.gcount());
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            rc = inflate(&z, Z_NO_FLUSH);
        } while (rc == Z_OK && z.avail_out == 0);
    }
    const uint64_t size = z.total_out;
    inflateEnd(&z);
    return rc == Z_STREAM_END ? std::optional<uint64_t>(size) : std::nullopt;
}

uint32_t ChecksumOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> buffer(1 << 20);
    uLong sum = crc32_z(0, nullptr, 0);
    while (in.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(buffer.size())).gcount())
        sum = crc32_z(sum, buffer.data(), size_t(in.gcount()));
    return uint32_t(sum);
}

// The set file of the index in `dir` made to vouch for the file of `table`
// as it is now: its size, its checksum and the size of its stream (for a file
// that does not inflate, the largest stream a set may name).
void VouchFor(const std::string& dir, CatalogTable table) {
    const std::string file = CatalogFilePath(dir, table);
    const std::string name = platform::ExtractFileName(file) + " ";
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%lld %08x %llu", static_cast<long long>(platform::FileSizeOf(file)),
                  ChecksumOf(file), static_cast<unsigned long long>(InflatedSize(file).value_or(uint64_t(1) << 30)));
    std::string text = testing_support::ReadText(IndexSetPath(dir));
    const size_t line = text.find(name), end = text.find('\n', line), pending = text.rfind(' ', end);
    text.replace(line, pending - line, name + numbers);
    testing_support::WriteText(IndexSetPath(dir), text);
}

}  // namespace

// Index files made hostile (rows without keys, one key again and again,
// lengths and counts that the file cannot hold, a stream of a gigabyte, a
// huge file, a long sound start with damage at its end) are refused by a
// process that may take no more than 256 MB, which a load that kept or
// reserved what they claim would exceed. The same when the set file vouches
// for them (their sizes, checksums and stream sizes): the set spares no
// check. (A set that vouches for a file of sound rows costs what those rows
// cost before a fault is met, as a sound index of that size does: the long
// sound start is left out there.)
TEST(IndexSet, HostileIndexFilesAreRefusedWithinAFixedMemory) {
    constexpr uint64_t kBudget = 256u << 20;
    // The budget bites: a process that takes more ends.
    EXPECT_NE(RunInChild([&] {
                  if (!testing_support::LimitAddressSpaceGrowth(kBudget)) return 97;
                  ::dup2(::open("/dev/null", O_WRONLY), 2);  // the report of the failed allocation
                  std::vector<uint8_t> big(kBudget + (64u << 20), 1);
                  return big[12345] == 1 ? 0 : 2;
              }),
              0);

    const std::vector<uint8_t> head = Catalog().Table(CatalogTable::TDoks).SaveToStream();  // no rows
    const auto halfAGigabyteOfZeros = [](const std::string& file) {
        DeflateFile f(file);
        const std::vector<uint8_t> zeros(1 << 24, 0);
        for (int i = 0; i < 32; ++i) f.Add(zeros);
        f.Finish();
    };
    const struct {
        const char* name;
        std::function<void(const std::string& file)> make;
    } files[] = {
        {"millions of rows without keys",
         [&](const std::string& file) {
             Repeated(file, head, {0xFE, 0x00, 0x0F}, 20'000'000);
         }},
        {"millions of appended rows without keys",
         [&](const std::string& file) {
             Repeated(file, head, {0xFE, 0x04, 0, 0, 0, 0, 0x0F}, 10'000'000);
         }},
        {"one key again and again",
         [&](const std::string& file) { Repeated(file, head, DokRow(0, 1, ""), 10'000'000); }},
        {"deleted rows",
         [&](const std::string& file) {
             Repeated(file, head, {0xFE, 0x02, 0, 0, 0, 0, 0x0F}, 10'000'000);
         }},
        {"a text longer than the file",
         [&](const std::string& file) {
             DeflateFile f(file);
             auto b = head;
             b.insert(b.end(), {0xFE, 0x04, 0, 0, 0, 0, 0x0C, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F});
             f.Add(b);
             f.Finish();
         }},
        {"65535 fields",
         [&](const std::string& file) {
             DeflateFile f(file);
             std::vector<uint8_t> b(head.begin(), head.begin() + 14);
             b.insert(b.end(), {0xFF, 0xFF});
             for (int i = 0; i < 65535; ++i) {
                 Put32(b, 0x7FFFFFF0);
             }
             f.Add(b);
             f.Finish();
         }},
        {"a stream of half a gigabyte of zeros", halfAGigabyteOfZeros},
        {"300 MB of sound rows, damaged at the end",
         [&](const std::string& file) {
             DeflateFile f(file);
             f.Add(head);
             const std::string path(1000, 'a');
             std::vector<uint8_t> rows;
             for (int32_t r = 0; r < 300'000; ++r) {
                 const auto row = DokRow(r, r + 1, path);
                 rows.insert(rows.end(), row.begin(), row.end());
                 if (rows.size() > (1u << 22)) {
                     f.Add(rows);
                     rows.clear();
                 }
             }
             rows.push_back(0x00);
             f.Add(rows);
             f.Finish();
         }},
        {"a file of one and a half gigabytes",
         [](const std::string& file) {
             std::ofstream(file, std::ios::binary).close();
             ASSERT_EQ(::truncate(file.c_str(), off_t(3) << 29), 0);
         }},
    };
    for (const bool vouched : {false, true}) {
        for (const auto& f : files) {
            if (vouched && std::string_view(f.name).starts_with("300 MB of sound rows")) continue;
            SCOPED_TRACE(std::string(f.name) + (vouched ? ", vouched for by the set file" : ""));
            TempDir folder;
            const std::string dir = folder.path() + "/";
            if (vouched) SaveCatalog(MakeIndex(5, 1), dir);
            f.make(CatalogFilePath(dir, CatalogTable::TDoks));
            if (vouched) VouchFor(dir, CatalogTable::TDoks);
            const int ended = RunInChild([&] {
                if (!testing_support::LimitAddressSpaceGrowth(kBudget)) return 97;
                Catalog c;
                const IndexLoad load = LoadIndexFiles(c, dir);
                return load.damaged && !load.tables[0] && c.DocumentCount() == 0 ? 0 : 2;
            });
            EXPECT_EQ(ended, 0) << "0: refused; 1: out of memory (the sanitizer's report); 2: loaded; 97: no limit; "
                                   "below 0: ended by a signal";
        }
    }

    // Every file of the set a stream of half a gigabyte, vouched for by the set file.
    TempDir folder;
    const std::string dir = folder.path() + "/";
    SaveCatalog(MakeIndex(5, 1), dir);
    for (CatalogTable table : kCatalogTables) {
        halfAGigabyteOfZeros(CatalogFilePath(dir, table));
        VouchFor(dir, table);
    }
    const int ended = RunInChild([&] {
        if (!testing_support::LimitAddressSpaceGrowth(kBudget)) return 97;
        Catalog c;
        const IndexLoad load = LoadIndexFiles(c, dir);
        return load.damaged && load.tables == CatalogLoadResult{} && c.DocumentCount() == 0 ? 0 : 2;
    });
    EXPECT_EQ(ended, 0) << "every table a stream of half a gigabyte";
}
