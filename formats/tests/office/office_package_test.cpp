/*
 * Tests the zip package class and RewritePackage. The first tests cover which entry names are
 * refused, which damaged or unsafe fixtures the constructor refuses and with what text, and how
 * reading an entry checks its CRC and a size limit. The rewrite tests cover how entries are kept,
 * replaced, reordered and appended. Small packages are made on the fly with MakePackage or
 * PackageBytes and examined again through the zip library with ListEntries and ReadEntry. Each
 * table case carries a piece of its error message, so a reworded message fails here.
 */
#include "formats/office/office_package.h"

#include <gtest/gtest.h>

#include "formats/format_error.h"
#include "formats/tests/office/office_test_support.h"
#include "platform/file_listing.h"
#include "platform/file_reading.h"

using namespace formats;
using namespace office_test;
using testing_support::TempDir;

// The cases refuse any name with a segment of exactly .., even a/.., which ends in the folder
// itself, while ..a and b.. are ordinary names. Either slash separates segments. A leading slash
// or backslash, a drive letter with or without a slash, and the empty name are refused too.
TEST(OfficePackage, EntryNamesThatLeaveTheFolderAreUnsafe) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"docProps/core.xml", true}, {"a/./b", true},     {"..a/b..", true},
        {"a/.../b", true},           {"dir/", true},      {"", false},
        {"/etc/passwd", false},      {"\\evil", false},   {"C:/x", false},
        {"c:evil", false},           {"..", false},       {"../x", false},
        {"a/../../x", false},        {"a\\..\\x", false}, {"a/..", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSafeEntryName(c.name), c.safe) << c.name;
}

// Each fixture must make the constructor throw a FormatError whose text holds the given piece,
// often the offending entry name, and whose file() is the path passed in. A constructor that
// returns fails the case.
TEST(OfficePackage, RefusesDamagedAndUnsafePackages) {
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"not-a-zip.docx", "not a readable zip package"},
        {"truncated.docx", "not a readable zip package"},
        {"empty-file.docx", "empty file"},
        {"duplicate-meta-entry.odt", "two entries have the same name"},
        {"zip-slip-dotdot.docx", "word/../../evil.txt"},
        {"zip-slip-backslash.docx", "..\\evil.txt"},
        {"zip-slip-absolute.odt", "/tmp/evil.txt"},
        {"symlink-entry.odt", "symbolic link"},
        {"zip-bomb.docx", "would unpack to more than"},
    };
    for (const Case& c : cases) {
        const std::string path = kData + "/" + c.file;
        const platform::MappedFile file(path);
        try {
            OfficePackage package(file.data(), path);
            ADD_FAILURE() << c.file << " was accepted";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.file << ": " << e.what();
            EXPECT_EQ(e.file(), path);
        }
    }
}

// These fixtures open without error and only reading the core part throws, so the CRC and the
// unpacked size are checked per read, not when the package is opened.
TEST(OfficePackage, ReadingAnEntryChecksItsDataAndSize) {
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"crc-mismatch.docx", "CRC"},
        {"huge-core-part.docx", "unpacks to more than"},
    };
    for (const Case& c : cases) {
        const std::string path = kData + "/" + c.file;
        const platform::MappedFile file(path);
        const OfficePackage package(file.data(), path);
        const int64_t core = package.Find("docProps/core.xml");
        // Find gives -1 for a missing name, so the ASSERT stops the case before the cast would
        // turn -1 into a huge index.
        ASSERT_GE(core, 0);
        try {
            package.Read(uint64_t(core));
            ADD_FAILURE() << c.file << " was read";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// The second argument of Read is an inclusive cap on the unpacked size. Entry 0 holds 10 bytes and
// reads with 10 but throws with 9; entry 1 unpacks 4000 bytes and throws with 3999. The message
// then names the cap, as in unpacks to more than 9. One entry is stored and one deflated, so both
// paths are capped.
TEST(OfficePackage, AnEntryReadsUpToItsLimitAndNotOneByteMore) {
    const auto bytes = PackageBytes({{"stored", "0123456789", true}, {"deflated", std::string(4000, 'x')}});
    const OfficePackage package(bytes, "p.docx");
    EXPECT_EQ(package.Read(0, 10), "0123456789");
    EXPECT_EQ(package.Read(1, 4000), std::string(4000, 'x'));
    for (const uint64_t index : {0u, 1u}) {
        const uint64_t limit = index == 0 ? 9 : 3999;
        try {
            package.Read(index, limit);
            ADD_FAILURE() << "entry " << index << " was read past its limit";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find("unpacks to more than " + std::to_string(limit)), std::string::npos)
                << e.what();
        }
    }
}

// The entry is stored as DocProps/Core.XML yet found under docProps/core.xml. Indexes follow the
// order in which entries were added.
TEST(OfficePackage, FindsEntriesWithoutRegardToCase) {
    const auto bytes = PackageBytes({{"DocProps/Core.XML", "<x/>"}, {"b", "2"}});
    const OfficePackage package(bytes, "p.docx");
    EXPECT_EQ(package.Find("docProps/core.xml"), 0);
    EXPECT_EQ(package.Find("b"), 1);
    EXPECT_EQ(package.Find("c"), -1);
    EXPECT_EQ(package.Read(0), "<x/>");
}

// Every untouched entry keeps its name, method, CRC and compressed size, a directory entry and a
// stored entry among them. The replaced core part at index 1 comes out deflated and holds the new
// text.
TEST(RewritePackage, CopiesEveryOtherEntryAsItIsInItsOrder) {
    TempDir dir;
    const std::string doc = dir.file("d.docx");
    MakePackage(doc, {{"z-first", std::string(5000, 'z')},
                      {"docProps/core.xml", "<old/>"},
                      {"dir/", "", true},
                      {"dir/stored.bin", "raw bytes", true},
                      {"a-last", "a"}});
    const auto before = ListEntries(doc);
    {
        // The package and the mapping of the file end with this block, before the rewritten file
        // is listed and read again.
        const platform::MappedFile file(doc);
        const OfficePackage package(file.data(), doc);
        RewritePackage(doc, package, {{"docProps/core.xml", "<new>part</new>"}}, false, 1709644029);
    }
    const auto after = ListEntries(doc);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].name, before[i].name);
        if (i != 1) {
            EXPECT_EQ(after[i], before[i]) << after[i].name;
        }
    }
    EXPECT_EQ(after[1].method, ZIP_CM_DEFLATE);
    EXPECT_EQ(ReadEntry(doc, "docProps/core.xml"), "<new>part</new>");
    EXPECT_EQ(ReadEntry(doc, "dir/stored.bin"), "raw bytes");
    EXPECT_EQ(platform::ListFiles(dir.path(), {"*"}, true).size(), 1u) << "no temporary file stays";
}

// With the flag set, as for an .odt, the mimetype entry ends up first and stored, whether it stood
// last, first but deflated, or first and stored already. The other entries keep their relative
// order.
TEST(RewritePackage, PutsTheOpenDocumentMimetypeFirstAndStored) {
    const std::string mime = "application/vnd.oasis.opendocument.text";
    struct Case {
        std::vector<Entry> entries;
    } cases[] = {
        {{{"content.xml", "<c/>"}, {"meta.xml", "<m/>"}, {"mimetype", mime}}},
        {{{"mimetype", mime}, {"meta.xml", "<m/>"}}},  // deflated at the front
        {{{"mimetype", mime, true}, {"meta.xml", "<m/>"}, {"x", "y"}}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string doc = dir.file("d.odt");
        MakePackage(doc, c.entries);
        {
            const platform::MappedFile file(doc);
            const OfficePackage package(file.data(), doc);
            RewritePackage(doc, package, {{"meta.xml", "<m>new</m>"}}, true, 1709644029);
        }
        const auto after = ListEntries(doc);
        ASSERT_EQ(after.size(), c.entries.size());
        EXPECT_EQ(after[0].name, "mimetype");
        EXPECT_EQ(after[0].method, ZIP_CM_STORE);
        EXPECT_EQ(ReadEntry(doc, "mimetype"), mime);
        std::vector<std::string> rest, expected;
        for (size_t i = 1; i < after.size(); ++i) rest.push_back(after[i].name);
        for (const Entry& e : c.entries)
            if (e.name != "mimetype") expected.push_back(e.name);
        EXPECT_EQ(rest, expected);
        // The mimetype entry's local header carries no extra field.
        const auto bytes = platform::ReadWholeFile(doc);
        ASSERT_GT(bytes.size(), 38u);
        EXPECT_EQ(std::string(bytes.begin() + 30, bytes.begin() + 38), "mimetype");
        EXPECT_EQ(bytes[28] | (bytes[29] << 8), 0);
    }
}

// Both fixtures hold the same nine entries as libreoffice.docx, so each entry is compared with
// that file's entry of the same name.
TEST(OfficePackage, OpensPackagesThatOtherReadersOpen) {
    // A byte after the end record; local headers with Zip64 fields and
    // another version and time than the central directory's.
    for (const char* file : {"trailing-byte.docx", "local-headers-differ.docx"}) {
        const std::string path = kData + "/" + file;
        const platform::MappedFile data(path);
        const OfficePackage package(data.data(), path);
        EXPECT_EQ(package.Count(), 9u) << file;
        for (uint64_t i = 0; i < package.Count(); ++i)
            EXPECT_EQ(package.Read(i), ReadEntry(kData + "/libreoffice.docx", package.Name(i))) << package.Name(i);
    }
}

// A protected .docx must raise PasswordError, while a compound file holding only WordDocument and
// 1Table must raise a plain FormatError. In the second try, the PasswordError handler stands
// before the FormatError one so that the wrong kind fails the test.
TEST(OfficePackage, APasswordProtectedOoxmlDocumentSaysSoAndAnOlderBinaryOneIsNoPackage) {
    const std::string path = kData + "/password-protected.docx";
    const platform::MappedFile file(path);
    try {
        OfficePackage package(file.data(), path);
        ADD_FAILURE() << "the encrypted container was opened";
    } catch (const PasswordError& e) {
        EXPECT_NE(std::string(e.what()).find("protected by a password"), std::string::npos) << e.what();
        EXPECT_EQ(e.file(), path);
    }
    const std::vector<uint8_t> older = CompoundFile({"WordDocument", "1Table"});
    try {
        OfficePackage package(older, "old.docx");
        ADD_FAILURE() << "the compound file was opened";
    } catch (const PasswordError& e) {
        ADD_FAILURE() << e.what();
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("older binary office document"), std::string::npos) << e.what();
    }
}

// Replacement names match entries regardless of case, so _RELS/.rels replaces _rels/.rels in
// place. The two parts the package lacks follow its last entry in the order given, and the first
// two entries stay identical.
TEST(RewritePackage, AddsThePartsThePackageLacksAfterItsLastEntry) {
    TempDir dir;
    const std::string doc = dir.file("d.docx");
    MakePackage(doc, {{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", "<w/>"}, {"_rels/.rels", "<R/>"}});
    const auto before = ListEntries(doc);
    {
        const platform::MappedFile file(doc);
        const OfficePackage package(file.data(), doc);
        RewritePackage(doc, package,
                       {{"docProps/core.xml", "<core/>"}, {"_RELS/.rels", "<R>new</R>"}, {"docProps/app.xml", "<a/>"}},
                       false, 1709644029);
    }
    const auto after = ListEntries(doc);
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2].name, "_rels/.rels") << "a replaced entry keeps its name";
    EXPECT_EQ(after[3].name, "docProps/core.xml");
    EXPECT_EQ(after[4].name, "docProps/app.xml");
    EXPECT_EQ(ReadEntry(doc, "_rels/.rels"), "<R>new</R>");
    EXPECT_EQ(ReadEntry(doc, "docProps/core.xml"), "<core/>");
}
