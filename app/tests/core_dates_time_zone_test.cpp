// Every date Morvel shows or stores, in three time zones: TZ unset (as a
// desktop session starts the program), TZ=UTC and TZ=Europe/Berlin. Each zone
// runs in a child process of its own (this test again, with
// MORVEL_PRINT_DATES naming the file to print to), since the C library reads
// the zone once per process. The printed dates must be those recorded in
// app/tests/data/dates-in-time-zones/: the index rows, the Find grid's date
// cells, the metadata editor's rows, and the dates of documents written with
// a clock fixed at one instant (their stamps in local time, and the times of
// a rewritten package's entries).
//
// TZ unset means the zone of /etc/localtime; its run must print what the run
// with that zone named prints (recorded when it is one of the two above).

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/core/catalog_rebuild.h"
#include "app/core/metadata_editing.h"
#include "app/core/metadata_io.h"
#include "app/core/result_rows.h"
#include "app/index/catalog.h"
#include "app/index/catalog_files.h"
#include "platform/clock.h"
#include "platform/file_moves.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"
#include "platform/ini_file.h"
#include "platform/settings_keys.h"
#include "testing/temp_dir.h"

namespace {

const std::string kRecorded = std::string(MORVEL_SOURCE_DIR) + "/app/tests/data/dates-in-time-zones/";

// The documents: dates in every form the readers meet.
const char* const kDocuments[] = {
    "formats/tests/data/pdf/classic.pdf",
    "formats/tests/data/pdf/xmp-small.pdf",
    "formats/tests/data/pdf/xref-stream.pdf",
    "formats/tests/data/pdf/pdfa.pdf",
    "formats/tests/data/office/libreoffice.docx",
    "formats/tests/data/office/w3cdtf-dates.docx",
    "formats/tests/data/office/plain.pptx",
    "formats/tests/data/office/several-keywords.odt",
    "formats/tests/data/office/plain.ods",
    "imagemeta/tests/data/jpeg-jfif2-exif-iptc-xmp.jpg",
    "formats/tests/data/mp3/latin1-space-padded.mp3",
};

// Now is 1 July 2024, 10:00:00 UTC (summer time in Berlin); local time is the system's.
class FixedInstant : public platform::SystemClock {
public:
    std::time_t now() const override { return 1719828000; }
};

uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return uint32_t(U16(b, at)) | uint32_t(U16(b, at + 2)) << 16; }

// The DOS time and date of every entry of a package, as stored in its central directory.
void PrintEntryTimes(std::ostream& out, const std::string& name, const std::vector<uint8_t>& b) {
    size_t end = b.size() >= 22 ? b.size() - 22 : 0;
    while (end > 0 && U32(b, end) != 0x06054b50) --end;
    size_t at = U32(b, end + 16);
    for (int i = 0; i < U16(b, end + 10) && at + 46 <= b.size(); ++i) {
        const uint16_t n = U16(b, at + 28);
        out << "entry " << name << " " << std::string(reinterpret_cast<const char*>(b.data()) + at + 46, n) << " time "
            << U16(b, at + 12) << " date " << U16(b, at + 14) << "\n";
        at += 46 + n + U16(b, at + 30) + U16(b, at + 32);
    }
}

void PrintDates(const std::string& outFile) {
    std::ostringstream out;
    testing_support::TempDir dir;
    const std::string root = dir.path() + "/docs/";
    platform::ForceDirectories(root);
    for (const char* d : kDocuments)
        platform::CopyFileKeepTimes(std::string(MORVEL_SOURCE_DIR) + "/" + d, root + platform::ExtractFileName(d));
    platform::IniFile ini;
    ini.Write(platform::settings::kChangeModifyDate, true);

    // The index a rebuild makes, and the Find grid's dates of every document.
    app::Catalog catalog;
    const app::RebuildResult built = app::BuildCatalog(catalog, root, app::RulesOf(ini));
    out << "rebuild " << built.Count << " documents, " << built.Failures << " failed\n";
    std::vector<std::string> paths = app::ListCatalogFiles(root, true);
    for (const app::ResultRow& row : app::ResultRows(catalog, paths))
        out << "grid " << row.Cells[app::colFilename] << " created '" << row.Cells[app::colCreateDate] << "' modified '"
            << row.Cells[app::colModifyDate] << "'\n";
    // The index files, saved and loaded again.
    app::SaveCatalog(catalog, dir.path() + "/");
    app::Catalog loaded;
    app::LoadCatalog(loaded, dir.path() + "/");
    for (const app::ResultRow& row : app::ResultRows(loaded, paths))
        out << "index " << row.Cells[app::colFilename] << " Erstelldatum '" << row.Cells[app::colCreateDate]
            << "' Moddatum '" << row.Cells[app::colModifyDate] << "'\n";

    // The metadata editor's rows, then each document written through it with
    // its title changed, and what it holds afterwards.
    const FixedInstant clock;
    for (const std::string& path : paths) {
        const std::string name = platform::ExtractFileName(path);
        formats::Info info;
        try {
            app::ReadMetaData(path, info, app::RulesOf(ini).read);
        } catch (const std::exception& e) {
            out << "unreadable " << name << "\n";
            continue;
        }
        for (const app::MetaRow& r : app::RowsFor(info.FileType))
            out << "editor " << name << " " << r.key << " '" << info.*(r.member) << "'\n";
        info.Title = "written";
        const platform::FileOutcome written = app::WriteMetaData(path, info, app::RulesOf(ini).write, clock);
        out << "write " << name << (written.ok() ? " done" : " failed") << "\n";
        formats::Info back;
        app::ReadMetaData(path, back, app::RulesOf(ini).read);
        out << "written " << name << " CreationDate '" << back.CreationDate << "' ModDate '" << back.ModDate << "'\n";
        if (back.FileType == formats::ftOoxml || back.FileType == formats::ftOpenDocument)
            PrintEntryTimes(out, name, platform::ReadWholeFile(path));
    }
    std::ofstream(outFile) << out.str();
}

// Runs this program's printing test in a child with TZ as given (null: unset).
std::string DatesInZone(const char* tz) {
    testing_support::TempDir dir;
    const std::string file = dir.file("dates.txt");
    const std::string self = platform::ExecutablePath();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (tz)
            ::setenv("TZ", tz, 1);
        else
            ::unsetenv("TZ");
        ::setenv("MORVEL_PRINT_DATES", file.c_str(), 1);
        ::execl(self.c_str(), self.c_str(), "--gtest_filter=DatesInTimeZones.AreTheDatesRecorded", "--gtest_brief=1",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Recorded(const std::string& zone) {
    std::string name = zone;
    for (char& c : name)
        if (c == '/') c = '-';
    std::ifstream in(kRecorded + name + ".txt");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The zone /etc/localtime names ("Etc/UTC" counts as "UTC"), or "".
std::string SystemZone() {
    char target[4096];
    const ssize_t n = ::readlink("/etc/localtime", target, sizeof target - 1);
    if (n <= 0) return {};
    std::string zone(target, size_t(n));
    const size_t at = zone.find("zoneinfo/");
    if (at == std::string::npos) return {};
    zone = zone.substr(at + 9);
    return zone == "Etc/UTC" || zone == "Etc/Universal" || zone == "UCT" ? "UTC" : zone;
}

}  // namespace

TEST(DatesInTimeZones, AreTheDatesRecorded) {
    // In the child: print this zone's dates.
    if (const char* file = std::getenv("MORVEL_PRINT_DATES")) {
        PrintDates(file);
        return;
    }
    for (const char* zone : {"UTC", "Europe/Berlin"}) {
        const std::string printed = DatesInZone(zone);
        ASSERT_FALSE(printed.empty()) << zone << ": the child printed nothing";
        EXPECT_EQ(printed, Recorded(zone)) << zone;
    }
    const std::string unset = DatesInZone(nullptr);
    ASSERT_FALSE(unset.empty());
    const std::string system = SystemZone();
    const std::string recorded = system.empty() ? std::string() : Recorded(system);
    if (!recorded.empty())
        EXPECT_EQ(unset, recorded) << "TZ unset, the system's zone " << system;
    else
        EXPECT_EQ(unset, DatesInZone(":/etc/localtime")) << "TZ unset, the system's zone named";
}
