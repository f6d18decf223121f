// The index's journal "Index.log" after a head that names the folder's
// index set: any bytes replay without a fault, within the bounds of what
// they hold; the journal then goes on from its sound records, and a second
// start replays the same and the change made since, to the same tables.
//
// Seeds (corpus/index_journal, written with Python's struct and zlib.crc32
// after the record layout of app/index/catalog_journal.cpp): a run that
// ended (a document recorded, one moved, one removed), a run cut off in the
// middle of a record, and records around the start of a save.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/index/catalog.h"
#include "app/index/catalog_files.h"
#include "app/index/catalog_journal.h"
#include "fuzz/catalog_exercise.h"
#include "platform/file_ops.h"

namespace {

struct Folder {
    std::string dir;
    Folder() {
        const char* base = std::getenv("TMPDIR");
        dir = platform::MakeUniqueDirectory(base && *base ? base : "/tmp", "morvel-fuzz-") + "/";
        app::Catalog c;
        for (int d = 0; d < 12; ++d) {
            formats::Info info;
            info.Keywords = "t" + std::to_string(d % 5) + ";u" + std::to_string(d % 3);
            c.AddFileToCatalog("/docs/" + std::to_string(d) + ".pdf", info);
        }
        app::SaveCatalog(c, dir);
    }
    ~Folder() { platform::RemoveTree(dir); }
};

// A start: the files, then the journal.
app::JournalReplay Start(app::Catalog& c, const std::string& dir) {
    app::LoadCatalog(c, dir);
    return app::ReplayCatalogJournal(c, dir, app::IndexSetIdentity(dir), "boot");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Folder folder;
    {
        app::CatalogJournal head;
        head.Start(folder.dir, app::IndexSetIdentity(folder.dir), "/docs/");
    }
    {
        std::ofstream out(app::CatalogJournalPath(folder.dir), std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    app::Catalog first;
    const app::JournalReplay replay = Start(first, folder.dir);
    if (!replay.belongs || replay.root != "/docs/") std::abort();
    for (app::CatalogTable table : app::kCatalogTables) fuzz_support::ExerciseCatalog(first, table);

    app::Catalog again;
    Start(again, folder.dir);
    app::CatalogJournal journal;
    journal.Continue(folder.dir, replay.soundLength, replay.records > 0);
    again.SetJournal(&journal);
    formats::Info info;
    info.Keywords = "after;t1";
    again.ReindexDocument("/docs/after.pdf", info);
    app::Catalog second;
    const app::JournalReplay next = Start(second, folder.dir);
    if (next.replayed != replay.replayed + 1) std::abort();
    for (app::CatalogTable table : app::kCatalogTables)
        if (second.Table(table).SaveToStream() != again.Table(table).SaveToStream()) std::abort();
    return 0;
}
