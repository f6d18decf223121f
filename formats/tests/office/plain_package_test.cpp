/*
 * Tests ReadPlainPackagePart, which reads one named part straight from the zip bytes, against
 * OfficePackage's index reading as the zip library road. The quick road answers Read with the
 * bytes, Missing, or NotPlain to leave the package to the library. ExpectSameAsLibrary checks that
 * a Read or Missing answer matches the library. Then one small package is changed field by field,
 * with LayoutOf finding the header offsets, and each change must get its expected answer. The last
 * tests compare whole records, and every entry of every package, both ways.
 */
#include "formats/office/plain_package.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

#include "formats/format_error.h"
#include "formats/office/office_metadata.h"
#include "formats/office/office_package.h"
#include "formats/tests/office/office_test_support.h"
#include "platform/file_listing.h"
#include "platform/file_reading.h"

using namespace formats;
using namespace office_test;

namespace {

// What the zip library gives for a part: nullopt when it refuses the package
// or the part, an empty `found` when there is no such part.
struct LibraryPart {
    // Set when opening the package or reading the part throws FormatError.
    bool refused = false;
    // Set when Find gives an index; it stays set alongside refused when the read itself threw.
    bool found = false;
    // Filled only by a read that succeeded.
    std::string bytes;
};

LibraryPart ThroughLibrary(std::span<const uint8_t> data, const char* name) {
    LibraryPart out;
    try {
        const OfficePackage package(data, "p.zip");
        const int64_t index = package.Find(name);
        out.found = index >= 0;
        if (out.found) out.bytes = package.Read(uint64_t(index));
    } catch (const FormatError&) {
        out.refused = true;
    }
    return out;
}

// Whatever the quick reading gives, the zip library agrees with it.
PlainPart ExpectSameAsLibrary(std::span<const uint8_t> data, const char* name, const std::string& label) {
    std::string part;
    const PlainPart quick = ReadPlainPackagePart(data, name, kMaxPartSize, part);
    const LibraryPart lib = ThroughLibrary(data, name);
    // A Read must match a library that opens the package, finds the part and gives the same bytes.
    if (quick == PlainPart::Read) {
        EXPECT_FALSE(lib.refused) << label;
        EXPECT_TRUE(lib.found) << label;
        EXPECT_EQ(part, lib.bytes) << label;
    } else if (quick == PlainPart::Missing) {
        // Missing means the library opens the package but has no such part.
        EXPECT_FALSE(lib.refused) << label;
        EXPECT_FALSE(lib.found) << label;
    } else {
        // NotPlain says nothing of the library, which may read or refuse the package; the
        // out-parameter must only be left empty.
        EXPECT_TRUE(part.empty()) << label;
    }
    return quick;
}

// Office files below kData at any depth, plus every file of the fuzz corpus folder, whatever its
// name.
std::vector<std::string> PackageFiles() {
    std::vector<std::string> files =
        platform::ListFiles(kData, {"*.docx", "*.xlsx", "*.pptx", "*.odt", "*.ods", "*.odp", "*.odg"}, true);
    for (const auto& f : platform::ListFiles(std::string(MORVEL_SOURCE_DIR) + "/fuzz/corpus/office", {"*"}, false))
        files.push_back(f);
    return files;
}

// Copies the four bytes at `at` into a host integer; Put32 copies back the same way.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
// Low byte first, as zip stores its fields; Put16 writes the same order.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Offsets of a package made by MakePackage: the end record, and the central
// record and local header of one entry.
struct Layout {
    size_t end = 0, central = 0, local = 0;
};

// Assumes no package comment, so the end record is the last 22 bytes, with the entry count at +10
// and the directory offset at +16. Each central record is 46 fixed bytes plus name, extra field
// and comment, whose lengths sit at +28, +30 and +32. The name starts at +46 and the local header
// offset is at +42. A name that is not found leaves both offsets at 0.
Layout LayoutOf(const std::vector<uint8_t>& b, const std::string& name) {
    Layout l;
    l.end = b.size() - 22;
    size_t at = U32(b, l.end + 16);
    for (int i = 0; i < U16(b, l.end + 10); ++i) {
        const uint16_t n = U16(b, at + 28), x = U16(b, at + 30), c = U16(b, at + 32);
        if (std::string(reinterpret_cast<const char*>(b.data()) + at + 46, n) == name) {
            l.central = at;
            l.local = U32(b, at + 42);
        }
        at += 46 + n + x + c;
    }
    return l;
}

}  // namespace

TEST(PlainPackage, EveryPackageOfTheTestsReadsAsTheZipLibraryReadsIt) {
    int read = 0;
    for (const std::string& f : PackageFiles()) {
        const std::vector<uint8_t> bytes = platform::ReadWholeFile(f);
        for (const char* name : {kDocxMetadataPart, kOdfMetadataPart, "[Content_Types].xml", "mimetype"})
            if (ExpectSameAsLibrary(bytes, name, f + " " + name) == PlainPart::Read) ++read;
    }
    // The packages written by office programs are plain: the quick road is taken.
    EXPECT_GE(read, 10);
    // These fixtures, written by office programs, must take the quick road; a name ending in x
    // picks the docx metadata part, any other the OpenDocument one.
    for (const char* plain :
         {"libreoffice.docx", "plain.odg", "plain.odp", "plain.ods", "plain.pptx", "w3cdtf-dates.docx"}) {
        const std::vector<uint8_t> bytes = platform::ReadWholeFile(kData + "/" + plain);
        std::string part;
        const char* name = std::string(plain).ends_with("x") ? kDocxMetadataPart : kOdfMetadataPart;
        EXPECT_EQ(ReadPlainPackagePart(bytes, name, kMaxPartSize, part), PlainPart::Read) << plain;
    }
}

TEST(PlainPackage, AnythingUnusualIsLeftToTheZipLibrary) {
    const std::string core = "<cp:coreProperties>" + std::string(300, 'k') + "</cp:coreProperties>";
    const std::vector<uint8_t> base = PackageBytes({{"[Content_Types].xml", "<Types/>"},
                                                    {"docProps/core.xml", core},
                                                    {"word/document.xml", "<w:document/>", true}});
    // The unchanged package must read on the quick road, also under another case, and answer
    // Missing for an absent part. Each case below changes a copy of it.
    ASSERT_EQ(ExpectSameAsLibrary(base, kDocxMetadataPart, "base"), PlainPart::Read);
    ASSERT_EQ(ExpectSameAsLibrary(base, "docprops/CORE.xml", "other case"), PlainPart::Read);
    ASSERT_EQ(ExpectSameAsLibrary(base, "meta.xml", "no such part"), PlainPart::Missing);
    const Layout at = LayoutOf(base, kDocxMetadataPart);
    // Local headers come before the directory, so a central offset of 0 means the name was not
    // found.
    ASSERT_GT(at.central, 0u);

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        PlainPart expected;
    } cases[] = {
        {"a second end record inside the package comment",
         [](std::vector<uint8_t>& b) {
             // Six comment bytes that start with the end record signature give two candidate end
             // records. The comment length in the last two bytes of the end record is raised to
             // match.
             const std::vector<uint8_t> comment = {'P', 'K', 5, 6, 0, 0};
             Put16(b, b.size() - 2, uint16_t(comment.size()));
             b.insert(b.end(), comment.begin(), comment.end());
         },
         PlainPart::NotPlain},
        {"a second end record signature in the last bytes of the comment",
         [](std::vector<uint8_t>& b) {
             // Here the signature fills the last four comment bytes, with no room for a record
             // after it, and still counts.
             Put16(b, b.size() - 2, 5);
             b.insert(b.end(), {'x', 'P', 'K', 5, 6});
         },
         PlainPart::NotPlain},
        {"a comment ending in three bytes of the signature",
         [](std::vector<uint8_t>& b) {
             // Three bytes of the signature make no second record, so this one still reads.
             Put16(b, b.size() - 2, 4);
             b.insert(b.end(), {'P', 'P', 'K', 5});
         },
         PlainPart::Read},
        {"a package comment",
         [](std::vector<uint8_t>& b) {
             Put16(b, b.size() - 2, 3);
             b.insert(b.end(), {'a', 'b', 'c'});
         },
         PlainPart::Read},
        // What other readers accept, the zip library accepts too (without its
        // consistency check), and so does the quick road.
        {"a byte after the end record", [](std::vector<uint8_t>& b) { b.push_back('x'); }, PlainPart::Read},
        {"bytes after the package comment",
         [](std::vector<uint8_t>& b) {
             // Like a single byte after the end record, two bytes past a two-byte comment still
             // read.
             Put16(b, b.size() - 2, 2);
             b.insert(b.end(), {'a', 'b', '\n', '\n'});
         },
         PlainPart::Read},
        {"a package comment running past the end",
         [](std::vector<uint8_t>& b) {
             // A comment length of 3 with only two bytes present claims bytes that are not there.
             Put16(b, b.size() - 2, 3);
             b.insert(b.end(), {'a', 'b'});
         },
         PlainPart::NotPlain},
        {"a Zip64 locator before the end record",
         [](std::vector<uint8_t>& b) {
             // Twenty bytes with the Zip64 locator signature go between the directory and the end
             // record; the end record's offsets stay right.
             const std::vector<uint8_t> locator = {'P', 'K', 6, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
             const size_t end = b.size() - 22;
             b.insert(b.begin() + long(end), locator.begin(), locator.end());
         },
         PlainPart::NotPlain},
        {"the local time one second off",
         [&](std::vector<uint8_t>& b) { Put16(b, at.local + 10, U16(b, at.local + 10) ^ 1); }, PlainPart::Read},
        {"the local CRC off", [&](std::vector<uint8_t>& b) { Put32(b, at.local + 14, U32(b, at.local + 14) ^ 1); },
         PlainPart::Read},
        {"the CRC off in both headers",
         [&](std::vector<uint8_t>& b) {
             // The local time, the local CRC or the version needed may differ alone from the
             // central record and the part still reads. Once the central CRC changes too, the data
             // matches neither header.
             Put32(b, at.local + 14, U32(b, at.local + 14) ^ 1);
             Put32(b, at.central + 16, U32(b, at.central + 16) ^ 1);
         },
         PlainPart::NotPlain},
        {"sizes and CRC left to a data descriptor",
         [&](std::vector<uint8_t>& b) {
             // Bit 3 of the flags at +6 announces a data descriptor. The CRC and sizes at +14, +18
             // and +22 are zeroed, and no descriptor is added. The next case zeroes them without
             // the bit, and both still read.
             Put16(b, at.local + 6, U16(b, at.local + 6) | 8);
             Put32(b, at.local + 14, 0);
             Put32(b, at.local + 18, 0);
             Put32(b, at.local + 22, 0);
         },
         PlainPart::Read},
        {"zeros in the local header without a data descriptor",
         [&](std::vector<uint8_t>& b) {
             Put32(b, at.local + 14, 0);
             Put32(b, at.local + 18, 0);
             Put32(b, at.local + 22, 0);
         },
         PlainPart::Read},
        {"a newer version needed locally", [&](std::vector<uint8_t>& b) { Put16(b, at.local + 4, 63); },
         PlainPart::Read},
        {"the local header not where the central record says",
         [&](std::vector<uint8_t>& b) { Put32(b, at.central + 42, U32(b, at.central + 42) + 1); }, PlainPart::NotPlain},
        {"encrypted", [&](std::vector<uint8_t>& b) { Put16(b, at.central + 8, U16(b, at.central + 8) | 1); },
         PlainPart::NotPlain},
        {"another compression method",
         [&](std::vector<uint8_t>& b) {
             // Method 12 in both headers is neither stored nor deflated. The cases just before
             // shift the central record's local header offset by one, or set encryption bit 0 in
             // the central flags.
             Put16(b, at.central + 10, 12);
             Put16(b, at.local + 8, 12);
         },
         PlainPart::NotPlain},
        {"a name byte above ASCII",
         [&](std::vector<uint8_t>& b) {
             // A non-ASCII byte in both names; the next case changes only the local name, d to D,
             // which differs even though lookup ignores case.
             b[at.central + 46] = 0xE4;
             b[at.local + 30] = 0xE4;
         },
         PlainPart::NotPlain},
        {"a name unlike the local one", [&](std::vector<uint8_t>& b) { b[at.local + 30] = 'D'; }, PlainPart::NotPlain},
        {"a symbolic link",
         [&](std::vector<uint8_t>& b) {
             // Host 3 in the version made by, and a symbolic link's Unix mode in the high half of
             // the external attributes.
             Put16(b, at.central + 4, uint16_t(3 << 8 | 20));
             Put32(b, at.central + 38, 0120777u << 16);
         },
         PlainPart::NotPlain},
        {"the directory said to begin a byte early",
         [](std::vector<uint8_t>& b) {
             // The directory size at +12 grows by one and its offset at +16 falls by one, so it
             // starts a byte early and still ends at the end record.
             const size_t end = b.size() - 22;
             Put32(b, end + 12, U32(b, end + 12) + 1);
             Put32(b, end + 16, U32(b, end + 16) - 1);
         },
         PlainPart::NotPlain},
        {"one record fewer than the directory holds",
         [](std::vector<uint8_t>& b) {
             // Both entry counts say 2 while the directory holds three records.
             const size_t end = b.size() - 22;
             Put16(b, end + 8, 2);
             Put16(b, end + 10, 2);
         },
         PlainPart::NotPlain},
        {"a part that unpacks to one byte more than it says",
         [&](std::vector<uint8_t>& b) {
             // One byte less in both uncompressed sizes, so inflating gives one byte more than
             // stated.
             Put32(b, at.local + 22, U32(b, at.local + 22) - 1);
             Put32(b, at.central + 24, U32(b, at.central + 24) - 1);
         },
         PlainPart::NotPlain},
        {"a part whose data runs past the directory",
         [&](std::vector<uint8_t>& b) {
             // A compressed size far beyond the whole package makes the data run past the
             // directory.
             Put32(b, at.local + 18, 0x7FFFFF);
             Put32(b, at.central + 20, 0x7FFFFF);
         },
         PlainPart::NotPlain},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh copy of base, so the offsets in at stay valid.
        std::vector<uint8_t> b = base;
        c.change(b);
        EXPECT_EQ(ExpectSameAsLibrary(b, kDocxMetadataPart, c.what), c.expected) << c.what;
    }
}

// The same extra field goes into the central record, the local header or both. A length
// overrunning the rest, a stray trailing byte, or a UTF-8 name field make it NotPlain. So do Zip64
// sizes wherever the central record holds them, and a bad local field. Local-only Zip64 and
// padding fields read.
TEST(PlainPackage, ExtraFieldsMustSplitCleanlyAndNameNothingTheLibraryReads) {
    const std::vector<uint8_t> base = PackageBytes({{"docProps/core.xml", "<x/>"}});
    const Layout at = LayoutOf(base, kDocxMetadataPart);
    enum Where { Both, LocalOnly, CentralOnly };
    struct Case {
        std::vector<uint8_t> extra;
        Where where;
        PlainPart expected;
    } cases[] = {
        {{0x55, 0x54, 5, 0, 1, 2, 3, 4, 5}, Both, PlainPart::Read},      // an extended time stamp
        {{0x55, 0x54, 6, 0, 1, 2, 3, 4, 5}, Both, PlainPart::NotPlain},  // longer than what is left
        {{0x55, 0x54, 1, 0, 1, 0}, Both, PlainPart::NotPlain},           // a stray byte after the last
        {{0x75, 0x70, 1, 0, 1}, Both, PlainPart::NotPlain},              // a UTF-8 name
        {{0x01, 0x00, 0, 0}, Both, PlainPart::NotPlain},                 // Zip64 sizes
        // The local header's fields describe nothing the central record does not.
        {{0x01, 0x00, 16, 0, 4, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0}, LocalOnly, PlainPart::Read},
        {{0x20, 0xA2, 4, 0, 0, 0, 0, 0}, LocalOnly, PlainPart::Read},  // padding, as Office writes it
        {{0x55, 0x54, 6, 0, 1, 2, 3, 4, 5}, LocalOnly, PlainPart::NotPlain},
        {{0x55, 0x54, 5, 0, 1, 2, 3, 4, 5}, CentralOnly, PlainPart::Read},
        {{0x01, 0x00, 0, 0}, CentralOnly, PlainPart::NotPlain},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = base;
        const uint16_t nameLength = U16(b, at.central + 28);
        uint32_t centralShift = 0;
        // The central record is changed first: it lies after the local header, so at.central is
        // still right then. The later local insertion moves the whole directory by the extra's
        // size.
        if (c.where != LocalOnly) {
            const size_t central = at.central + 46 + nameLength;
            b.insert(b.begin() + long(central), c.extra.begin(), c.extra.end());
            Put16(b, at.central + 30, uint16_t(c.extra.size()));
        }
        if (c.where != CentralOnly) {
            const size_t local = at.local + 30 + nameLength;
            b.insert(b.begin() + long(local), c.extra.begin(), c.extra.end());
            Put16(b, at.local + 28, uint16_t(c.extra.size()));
            centralShift = uint32_t(c.extra.size());
        }
        // The directory size grows only with a central extra and its offset moves only with a
        // local one.
        const size_t end = b.size() - 22;
        Put32(b, end + 12, U32(b, end + 12) + (c.where != LocalOnly ? uint32_t(c.extra.size()) : 0));
        Put32(b, end + 16, U32(b, end + 16) + centralShift);
        EXPECT_EQ(ExpectSameAsLibrary(b, kDocxMetadataPart, "extra"), c.expected)
            << c.extra.size() << " bytes, where " << c.where;
    }
}

TEST(PlainPackage, TheReadersGiveTheSameRecordEitherWay) {
    // A package the quick road reads, and the same with a second end record
    // in its comment, which sends it through the zip library.
    const std::string core =
        "<cp:coreProperties xmlns:cp=\"x\" xmlns:dc=\"y\"><cp:keywords>a;b</cp:keywords><dc:title>T</dc:title>"
        "</cp:coreProperties>";
    std::vector<uint8_t> quick = PackageBytes({{"docProps/core.xml", core}});
    // A four-byte comment holding the end record signature sends the same bytes to the library
    // road, as the ASSERTs check. Both roads must then give the same keywords, title and file
    // type.
    std::vector<uint8_t> slow = quick;
    Put16(slow, slow.size() - 2, 4);
    slow.insert(slow.end(), {'P', 'K', 5, 6});
    std::string part;
    ASSERT_EQ(ReadPlainPackagePart(quick, kDocxMetadataPart, kMaxPartSize, part), PlainPart::Read);
    ASSERT_EQ(ReadPlainPackagePart(slow, kDocxMetadataPart, kMaxPartSize, part), PlainPart::NotPlain);
    Info a, b;
    ReadDocxInfoFrom(a, quick, "q.docx", ReadOptions{});
    ReadDocxInfoFrom(b, slow, "s.docx", ReadOptions{});
    EXPECT_EQ(a.Keywords, "a;b");
    EXPECT_EQ(a.Title, "T");
    EXPECT_EQ(a.Keywords, b.Keywords);
    EXPECT_EQ(a.Title, b.Title);
    EXPECT_EQ(a.FileType, b.FileType);
}

// The package class reads by name the plain way where it can; the zip library
// is the reference: every entry of every package of the tests and of the
// documents of the acceptance set reads to the same bytes (or fails alike),
// whether asked for first or after others, and a package the library refuses
// is refused.
TEST(PlainPackage, ThePackageClassReadsEveryEntryAsTheZipLibraryReadsIt) {
    std::vector<std::string> files = PackageFiles();
    // The acceptance documents join the fixtures, from their own folder only.
    for (const auto& f : platform::ListFiles(std::string(MORVEL_SOURCE_DIR) + "/testing/documents",
                                             {"*.docx", "*.xlsx", "*.pptx", "*.odt", "*.ods", "*.odp", "*.odg"}, false))
        files.push_back(f);
    // A FormatError becomes nullopt, so a refusal compares equal only to a refusal.
    auto read = [](auto&& how) -> std::optional<std::string> {
        try {
            return how();
        } catch (const FormatError&) {
            return std::nullopt;  // refused: the other road must refuse too
        }
    };
    int entries = 0;
    for (const std::string& f : files) {
        const std::vector<uint8_t> bytes = platform::ReadWholeFile(f);
        // If the library road refuses the package, the constructor taking a part name must refuse
        // it for each of the three names.
        std::optional<OfficePackage> library;
        try {
            library.emplace(bytes, f);
        } catch (const FormatError&) {
            for (const char* name : {kDocxMetadataPart, kOdfMetadataPart, "mimetype"})
                EXPECT_THROW(OfficePackage(bytes, f, name), FormatError) << f << " " << name;
            continue;
        }
        // Opened for [Content_Types].xml, then asked for every entry in turn, so each read comes
        // after others.
        const OfficePackage oneAfterAnother(bytes, f, "[Content_Types].xml");
        for (uint64_t i = 0; i < library->Count(); ++i) {
            const std::string name = library->Name(i);
            const std::optional<std::string> expected = read([&] { return library->Read(i); });
            // A fresh package per name covers asking for that entry first. A nullopt from
            // ReadEntry becomes the text (none) before the comparison.
            EXPECT_EQ(read([&] { return OfficePackage(bytes, f, name).ReadEntry(name).value_or("(none)"); }), expected)
                << f << " " << name;
            EXPECT_EQ(read([&] { return oneAfterAnother.ReadEntry(name).value_or("(none)"); }), expected)
                << f << " " << name;
            ++entries;
        }
        // An unknown name gives nullopt rather than a throw.
        EXPECT_EQ(oneAfterAnother.ReadEntry("no/such/entry.xml"), std::nullopt) << f;
    }
    EXPECT_GE(entries, 100);
}
