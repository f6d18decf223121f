// A session ended without its close, or in the middle of it (kill -9 at
// chosen moments, in a child process): the settings the user chose stay
// chosen, and the next start's index is the root's own and agrees with
// every document Morvel wrote, or the start says that it read them again.
// And a start whose root has no index of its own shows none.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "app/core/catalog_rebuild.h"
#include "app/core/find_search.h"
#include "app/core/metadata_io.h"
#include "app/core/session.h"
#include "app/core/tag_pipeline.h"
#include "app/tests/scripted_io.h"
#include "formats/tag_list.h"
#include "platform/file_moves.h"
#include "platform/file_ops.h"
#include "platform/settings_keys.h"
#include "testing/child_process.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

using namespace app;
using testing_support::ReadText;
using testing_support::RunInChild;
using testing_support::TempDir;
namespace settings = platform::settings;

namespace {

const std::string kFixtures = std::string(MORVEL_SOURCE_DIR) + "/formats/tests/data/";

// The tags a document holds, read as the index reads them, sorted.
std::vector<std::string> FileTags(const std::string& path) {
    formats::Info info;
    info.FileType = kNoReader;
    ReadMetaData(path, info, formats::ReadOptions{});
    return formats::TagsOfText(info.Keywords).Items();
}

// The tags the index pairs with a document, sorted as FileTags; none when it is not indexed.
std::vector<std::string> IndexTags(const Catalog& catalog, const std::string& path) {
    const auto entry = catalog.EntryOfDocument(path);
    if (!entry) return {"(not indexed)"};
    formats::TagList tags(';');
    for (const std::string& t : entry->Tags) tags.Add(t);
    return tags.Items();
}

// Two roots of real documents (MP3 with "old;tags", DOCX with four tags
// written by LibreOffice) and a data folder whose last session, closed as
// it should, had root A and its index, with backups on.
struct Scene {
    TempDir dir;
    std::string data = dir.file("data") + "/";
    std::string rootA = dir.file("A") + "/", rootB = dir.file("B") + "/";
    std::vector<std::string> docsA, docsB;
    testing_support::ScopedEnv home{{"HOME", dir.path().c_str()}, {"XDG_CONFIG_HOME", nullptr}};

    Scene() {
        for (const auto& [root, docs, count] : {std::tuple{rootA, &docsA, 2}, std::tuple{rootB, &docsB, 6}}) {
            platform::ForceDirectories(root);
            for (int d = 0; d < count; ++d) {
                const bool mp3 = d % 2 == 0;
                docs->push_back(root + "doc" + std::to_string(d) + (mp3 ? ".mp3" : ".docx"));
                platform::CopyFileKeepTimes(
                    kFixtures + (mp3 ? "mp3/v11-track-zero-padded.mp3" : "office/libreoffice.docx"), docs->back());
            }
        }
        platform::ForceDirectories(data);
        testing_support::WriteText(data + "config.ini", "[Dateien]\nVerzeichnis=" + rootA + "\n");
        Session s(data);
        s.open();
        s.chooseStartRoot();
        Rebuild(s, rootA);
        EXPECT_TRUE(s.close({rootA, 800, 600}).empty());
    }
    static void Rebuild(Session& s, const std::string& root) {
        Catalog rebuilt;
        BuildCatalog(rebuilt, root.substr(0, root.size() - 1), s.rules(), {}, 1);
        s.installCatalog(std::move(rebuilt), root);
    }
    // What the user does in the session before the close: root B chosen and
    // indexed, backups switched off, the tag "Crash" added to B's documents.
    void UseRootB(Session& s) const {
        s.open();
        s.chooseStartRoot();
        s.rootChosen(rootB);
        Rebuild(s, rootB);
        s.setBackupCopies(false);
        const TagUpdateResult run = UpdateTagsOfSelectedFiles(docsB, {{}, {"Crash"}}, s.catalog(), s.rules());
        EXPECT_EQ(run.written, 6);
    }
    // config.ini with the scene's folder as "@", to be compared across scenes.
    std::string SettingsText() const {
        std::string text = ReadText(data + "config.ini");
        for (size_t at; (at = text.find(dir.path())) != std::string::npos;) text.replace(at, dir.path().size(), "@");
        return text;
    }
    // The next start: its root is B, the index B's own, and it agrees with
    // every document of B; nothing of A's index shows as B's.
    void ExpectIndexOfB(Session& t) const {
        const Session::StartRoot start = t.chooseStartRoot();
        EXPECT_EQ(start.folder, rootB);
        EXPECT_FALSE(t.indexNeedsBuild());
        for (const std::string& doc : docsB) EXPECT_EQ(IndexTags(t.catalog(), doc), FileTags(doc)) << doc;
        for (const std::string& doc : docsA) EXPECT_EQ(t.catalog().DocIDOfFile(doc), -1) << doc;
        for (const std::string& found : SearchTag(t.catalog(), "alpha"))
            EXPECT_TRUE(found.starts_with(rootB)) << found << " found outside the root";
    }
};

}  // namespace

// The close ended at each of its steps (between every write, flush and
// rename of the pool, the index and config.ini): config.ini is the version
// before the close or the one after it, and both hold what the user chose
// (root B, no backups); the next start shows B's index, which agrees with
// every document written, and makes no backup copy.
TEST(SessionKill, ACloseEndedAtAnyStepKeepsTheChosenSettingsAndTheRootsOwnIndex) {
    // The steps, and config.ini before and after a whole close.
    std::vector<std::string> steps;
    std::string beforeClose, afterClose;
    {
        Scene scene;
        Session s(scene.data);
        scene.UseRootB(s);
        beforeClose = scene.SettingsText();
        s.setCloseStepHook([&](std::string_view step) { steps.emplace_back(step); });
        ASSERT_TRUE(s.close({scene.rootB, 640, 480}).empty());
        afterClose = scene.SettingsText();
    }
    // What the user chose is in the file before the close.
    for (const char* chosen : {"Backup=0", "Verzeichnis=@/B/"})
        EXPECT_NE(beforeClose.find(chosen), std::string::npos) << chosen;
    ASSERT_GE(steps.size(), 20u);
    EXPECT_EQ(steps.front(), "pool written");
    EXPECT_EQ(steps.back(), "settings written");
    EXPECT_NE(beforeClose, afterClose);  // the window's size

    for (const std::string& step : steps) {
        SCOPED_TRACE("ended after: " + step);
        Scene scene;
        const int ended = RunInChild([&] {
            Session s(scene.data);
            scene.UseRootB(s);
            s.setCloseStepHook([&](std::string_view at) {
                if (at == step) ::_exit(0);
            });
            s.close({scene.rootB, 640, 480});
            return 3;  // the step never came
        });
        ASSERT_EQ(ended, 0);
        const std::string settingsFile = scene.SettingsText();
        EXPECT_TRUE(settingsFile == beforeClose || settingsFile == afterClose) << settingsFile;

        Session t(scene.data);
        t.open();
        EXPECT_FALSE(t.ini().Read(settings::kBackup));
        scene.ExpectIndexOfB(t);
        EXPECT_EQ(t.indexBroughtUpToDate(), 0u);
        // No backup copy made by the next run.
        ASSERT_EQ(UpdateTagsOfSelectedFiles({scene.docsB[0]}, {{}, {"Again"}}, t.catalog(), t.rules()).written, 1);
        EXPECT_FALSE(platform::PathExists(scene.rootB + ".backup"));
    }
}

// A tag run ended at several moments: before it touched a document, in the
// middle of writing one (the new version not yet in place), right after a
// document was written (its index record not yet made), and between two
// documents. The next start's index agrees with every document; where a
// document was in doubt, the start read it again and says so.
TEST(SessionKill, ATagRunEndedAtAnyMomentLeavesAnIndexThatAgreesWithTheDocuments) {
    enum Moment { BeforeTheRun, InAWrite, AfterAWrite, BetweenDocuments };
    struct Case {
        const char* what;
        Moment moment;
        size_t document;  // the document at which the run ends
        bool inDoubt;     // the start reads a document again and says so
    } cases[] = {
        {"before the first document", BeforeTheRun, 0, false},
        {"while the first document is written", InAWrite, 0, true},
        {"after the first document was written", AfterAWrite, 0, true},
        {"after the fourth document was written", AfterAWrite, 3, true},
        {"after the third document was indexed", BetweenDocuments, 2, false},
        {"after the last document was written", AfterAWrite, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        {
            Session s(scene.data);
            scene.UseRootB(s);
            ASSERT_TRUE(s.close({scene.rootB, 640, 480}).empty());
        }
        const int ended = RunInChild([&] {
            Session s(scene.data);
            s.open();
            s.chooseStartRoot();
            const std::string at = scene.docsB[c.document];
            TagUpdateCallbacks callbacks;
            callbacks.cancelled = [&] {
                if (c.moment == BeforeTheRun) ::_exit(0);
                return false;
            };
            callbacks.progress = [&](const std::string& file, int) {
                if (c.moment == BetweenDocuments && file == at) ::_exit(0);
            };
            const ScriptedIo io({}, [&](const std::string& file, const formats::Info& info) {
                if (c.moment == InAWrite && file == at) ::_exit(0);
                const platform::FileOutcome written = FormatsIo().Write(file, info, s.rules().write);
                if (c.moment == AfterAWrite && file == at) ::_exit(0);
                return written;
            });
            callbacks.io = &io;
            UpdateTagsOfSelectedFiles(scene.docsB, {{}, {"Second"}}, s.catalog(), s.rules(), callbacks);
            return 3;
        });
        ASSERT_EQ(ended, 0);

        Session t(scene.data);
        t.open();
        scene.ExpectIndexOfB(t);
        EXPECT_EQ(t.indexBroughtUpToDate() > 0, c.inDoubt);
        // The documents written hold the new tag, and the index finds them by it.
        std::vector<std::string> written;
        for (const std::string& doc : scene.docsB) {
            const auto tags = FileTags(doc);
            if (std::find(tags.begin(), tags.end(), "Second") != tags.end()) written.push_back(doc);
        }
        const size_t expected = c.moment == BeforeTheRun || c.moment == InAWrite ? c.document : c.document + 1;
        EXPECT_EQ(written.size(), expected);
        std::vector<std::string> found = SearchTag(t.catalog(), "Second");
        std::sort(written.begin(), written.end());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, written);
    }
}

// Whose index a start shows: the root's own; none (to be built) for a root
// without one, whatever index files the folder holds; and while the stored
// root is missing, none, with that root's index files kept as they were.
TEST(SessionKill, AStartShowsOnlyTheIndexBuiltForItsRoot) {
    struct Case {
        const char* what;
        std::function<void(Scene&)> prepare;
        std::string root;  // "A", "B" or "home": the start's root
        bool needsBuild;
        bool showsIndexOfA;
    } cases[] = {
        {"the index of its root", [](Scene&) {}, "A", false, true},
        {"the index of another root",
         [](Scene& s) {
             testing_support::WriteText(s.data + "config.ini", "[Dateien]\nVerzeichnis=" + s.rootB + "\n");
         },
         "B", true, false},
        {"index files without a root (an earlier version's)",
         [](Scene& s) { platform::DeleteFileAt(CatalogJournalPath(s.data)); }, "A", true, false},
        {"no index (a first start)",
         [](Scene& s) {
             for (const char* table : CatalogTableNames) platform::DeleteFileAt(CatalogFilePath(s.data, table));
             platform::DeleteFileAt(IndexSetPath(s.data));
             platform::DeleteFileAt(CatalogJournalPath(s.data));
         },
         "A", true, false},
        {"a missing stored root", [](Scene& s) { platform::RenameNoReplace(s.dir.file("A"), s.dir.file("gone")); },
         "home", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        c.prepare(scene);
        const std::string root = c.root == "A" ? scene.rootA : c.root == "B" ? scene.rootB : scene.dir.path() + "/";
        std::vector<std::vector<uint8_t>> files;
        for (const char* table : CatalogTableNames)
            if (platform::FileExists(CatalogFilePath(scene.data, table)))
                files.push_back(testing_support::ReadBytes(CatalogFilePath(scene.data, table)));
        {
            Session s(scene.data);
            s.open();
            EXPECT_EQ(s.chooseStartRoot().folder, root);
            EXPECT_EQ(s.indexNeedsBuild(), c.needsBuild);
            EXPECT_EQ(s.catalog().DocumentCount(), c.showsIndexOfA ? 2u : 0u);
            EXPECT_EQ(SearchTag(s.catalog(), "alpha").size(), c.showsIndexOfA ? 1u : 0u);
            EXPECT_TRUE(s.close({root, 800, 600}).empty());
        }
        if (c.root != "home") continue;
        // The missing root's index stays as it was, and shows when the root is back.
        size_t i = 0;
        for (const char* table : CatalogTableNames)
            EXPECT_EQ(testing_support::ReadBytes(CatalogFilePath(scene.data, table)), files[i++]) << table;
        platform::RenameNoReplace(scene.dir.file("gone"), scene.dir.file("A"));
        Session again(scene.data);
        again.open();
        EXPECT_EQ(again.chooseStartRoot().folder, scene.rootA);
        EXPECT_FALSE(again.indexNeedsBuild());
        EXPECT_EQ(again.catalog().DocumentCount(), 2u);
    }
}
