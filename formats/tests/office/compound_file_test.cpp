/*
 * Checks IsCompoundFile and HoldsEncryptedPackage on compound files built by
 * office_test::CompoundFile from stream names, some then damaged, and on one file written by
 * LibreOffice. Each damage leaves the signature intact, so the file must still count as a compound
 * file while never being reported as holding an encrypted package.
 */
#include "formats/office/compound_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/tests/office/office_test_support.h"
#include "platform/byte_reader.h"
#include "platform/file_reading.h"

using namespace formats;

namespace {

// Little-endian, the byte order of compound file headers.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    platform::StoreU32(b.data() + at, v, platform::Endian::Little);
}

}  // namespace

TEST(CompoundFile, TellsAnEncryptedOoxmlPackageFromOtherContainers) {
    struct Case {
        const char* what;
        std::vector<std::string> streams;
        std::function<void(std::vector<uint8_t>&)> damage;
        bool encrypted;
    } cases[] = {
        {"encryption streams", {"EncryptionInfo", "EncryptedPackage"}, {}, true},
        {"encryption streams beyond the first directory sector",
         {"\x05SummaryInformation", "WordDocument", "1Table", "Data", "EncryptionInfo", "EncryptedPackage"},
         {},
         true},
        {"an older binary document", {"WordDocument", "1Table"}, {}, false},
        {"the package without its description", {"EncryptedPackage"}, {}, false},
        {"a directory chain that loops",
         {"EncryptionInfo", "EncryptedPackage"},
         [](std::vector<uint8_t>& b) { PutU32(b, 512 + 4, 1); },
         false},
        {"a directory beyond the end",
         {"EncryptionInfo", "EncryptedPackage"},
         [](std::vector<uint8_t>& b) { PutU32(b, 0x30, 900000); },
         false},
        {"too many FAT sectors",
         {"EncryptionInfo", "EncryptedPackage"},
         [](std::vector<uint8_t>& b) { PutU32(b, 0x2C, 0xFFFFFFF0); },
         false},
        {"a sector size of its own",
         {"EncryptionInfo", "EncryptedPackage"},
         [](std::vector<uint8_t>& b) { b[0x1E] = 7; },
         false},
        {"cut short", {"EncryptionInfo", "EncryptedPackage"}, [](std::vector<uint8_t>& b) { b.resize(700); }, false},
    };
    // With 128-byte directory entries a 512-byte sector holds four, so the root and six streams
    // need a second directory sector. Damages overwrite the directory start (0x30), FAT sector
    // count (0x2C) or sector shift (0x1E), cut the file to 700 bytes, or write into the first
    // sector after the header.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = office_test::CompoundFile(c.streams);
        if (c.damage) c.damage(bytes);
        EXPECT_TRUE(IsCompoundFile(bytes)) << c.what;
        EXPECT_EQ(HoldsEncryptedPackage(bytes), c.encrypted) << c.what;
    }
    EXPECT_FALSE(IsCompoundFile(std::vector<uint8_t>{0xD0, 0xCF, 0x11}));
    // A zip package with an entry of that name is no compound file at all.
    EXPECT_FALSE(HoldsEncryptedPackage(office_test::PackageBytes({{"EncryptedPackage", "x"}})));
}

TEST(CompoundFile, LibreOfficeSavesAPasswordProtectedDocxAsOne) {
    const std::vector<uint8_t> bytes = platform::ReadWholeFile(office_test::kData + "/password-protected.docx");
    EXPECT_TRUE(IsCompoundFile(bytes));
    EXPECT_TRUE(HoldsEncryptedPackage(bytes));
}
