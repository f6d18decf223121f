/*
 * Tests the metadata editor window and the F3 command that opens it for the selected document.
 * Editor tests register a WhenOpen callback that acts on the table while the window is shown, call
 * editMetaData, and then check the formats::Info record once it returns. Command tests use
 * CommandFixture: a format fixture is copied into a temporary folder and selected, the action is
 * triggered, and the test checks the file on disk, the backup folder, the prompter's messages and
 * the catalog. The interop test needs exiftool and pdfinfo and is skipped without them.
 */
#include "app/gui/metadata_editor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "app/core/backup_copies.h"
#include "app/core/metadata_io.h"
#include "app/core/tag_text.h"
#include "app/gui/metadata_command.h"
#include "app/tests/documents_window.h"
#include "app/tests/editor_steps.h"
#include "app/tests/scripted_io.h"
#include "app/tests/session_harness.h"
#include "platform/ini_file.h"
#include "testing/temp_dir.h"

using namespace app;
using testing_support::TempDir;

namespace {

// Root of the format fixtures; copy() appends the subfolder named before the slash in its
// argument.
const std::string kFormats = std::string(MORVEL_SOURCE_DIR) + "/formats/tests/data/";

// Only a key press is sent, and sendEvent delivers it at once, so the widget reacts before the
// next line runs.
void PressEscape(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Modification time in nanoseconds, so that a rewrite within the same second still shows. The stat
// result is not checked, so a path that cannot be stat'ed gives 0 from the zeroed struct.
int64_t MTimeNs(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The F3 command over the real document list of one temporary folder.
struct CommandFixture : SessionHarness {
    TempDir dir;
    DocumentsWindow view{catalog, host};
    MetadataEditor editor;
    // Members are built in declaration order, so dir, view and editor must be declared before
    // command, which takes references to the view's document list and the editor.
    MetadataCommand command{session, host, prompter, *view.documents, editor, nullptr};

    // The list shows the folder with `paths` selected by clicks.
    void Choose(const std::vector<std::string>& paths) {
        // The folder is opened with a trailing slash.
        view.Open(dir.path() + "/");
        view.SelectPaths(paths);
    }
    // The files in the backup folder of the temporary folder.
    size_t Backups() const {
        // Counts every entry in ".backup" inside the temporary folder, and gives 0 when that
        // folder does not exist.
        const std::string folder = dir.file(".backup");
        return platform::DirectoryExists(folder)
                   ? size_t(std::distance(std::filesystem::directory_iterator(folder), {}))
                   : 0;
    }
    // The fixture is split at the first slash: "mp3/latin1-space-padded.mp3" copies
    // latin1-space-padded.mp3 from kFormats + "mp3" under the name `as`. The copy then becomes the
    // only selected document.
    std::string copy(const std::string& fixture, const std::string& as) {
        const std::string path = testing_support::CopyFixture(kFormats + fixture.substr(0, fixture.find('/')),
                                                              fixture.substr(fixture.find('/') + 1), dir, as);
        Choose({path});
        return path;
    }
};

}  // namespace

// The title stays "PDF Meta Data" for every kind, while the row labels and their order depend on
// Info::FileType.
TEST(MetadataEditor, RowsPerKindTitledPdfMetaData) {
    MetadataEditor editor;
    EXPECT_EQ(editor.windowTitle(), "PDF Meta Data");
    // Expected first-column labels in table order for each file type.
    const std::pair<int32_t, std::vector<QString>> kinds[] = {
        {formats::ftPdf,
         {"Title", "Subject", "Author", "Creator", "Producer", "Tags", "Date of creation", "Date of modification"}},
        {formats::ftOoxml,
         {"Title", "Subject", "Author", "Comments", "Tags", "Category", "Date of creation", "Date of modification"}},
        {formats::ftOpenDocument, {"Title", "Subject", "Comments", "Tags", "Date of creation", "Date of modification"}},
        {formats::ftMp3, {"Title", "Artist", "Album", "Year", "Tags"}},
    };
    for (const auto& [type, keys] : kinds) {
        formats::Info info;
        info.FileType = type;
        info.Title = "T";
        info.CreationDate = "D:20240115093000";
        std::vector<QString> shown;
        // The checks in this callback run while the window is shown: column 0 holds read-only
        // labels, column 1 holds editable values, and there are no headers or scroll bars.
        WhenOpen(editor, [&] {
            QTableWidget* t = editor.table();
            for (int r = 0; r < t->rowCount(); ++r) shown.push_back(t->item(r, 0)->text());
            EXPECT_EQ(t->item(0, 1)->text(), "T");
            EXPECT_FALSE(t->item(0, 0)->flags() & Qt::ItemIsEditable);
            EXPECT_TRUE(t->item(0, 1)->flags() & Qt::ItemIsEditable);
            EXPECT_TRUE(t->horizontalHeader()->isHidden());
            EXPECT_TRUE(t->verticalHeader()->isHidden());
            EXPECT_EQ(t->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            EXPECT_EQ(t->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            // Every row shows.
            EXPECT_GE(t->viewport()->height(), t->rowCount() * t->verticalHeader()->defaultSectionSize());
            EXPECT_EQ(editor.windowTitle(), "PDF Meta Data");
        });
        // editMetaData returns only after the window has closed, so `shown` is complete here.
        // Title is still "T" because nothing was typed.
        editor.editMetaData(info);
        EXPECT_EQ(shown, keys) << type;
        EXPECT_EQ(info.Title, "T");
    }
    // A JPEG picture: no window, the record unchanged.
    formats::Info jpeg;
    jpeg.FileType = formats::ftJpeg;
    jpeg.Title = "kept";
    // For a JPEG no window is shown and the record is returned as it came.
    editor.editMetaData(jpeg);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(jpeg.Title, "kept");
}

// Whether the window is closed by Esc in an open cell editor, by close(), or by Esc on the window,
// the typed text is committed into the record.
TEST(MetadataEditor, EscapeAndTheCloseButtonKeepWhatWasTyped) {
    MetadataEditor editor;
    formats::Info info;
    info.FileType = formats::ftPdf;
    info.Subject = "old";
    // Esc inside the open cell editor.
    WhenOpen(editor, [&] {
        // TypeInto returns the open line editor; if it is null, ASSERT leaves only this lambda.
        QLineEdit* line = TypeInto(editor, "Subject", "typed then Esc");
        ASSERT_NE(line, nullptr);
        PressEscape(line);
        EXPECT_FALSE(editor.isVisible());
    });
    editor.editMetaData(info);
    EXPECT_EQ(info.Subject, "typed then Esc");

    // The close button while the cell editor is open.
    WhenOpen(editor, [&] {
        TypeInto(editor, "Title", "typed then closed");
        editor.close();
    });
    editor.editMetaData(info);
    EXPECT_EQ(info.Title, "typed then closed");
    // The same record is reused, so the Subject from the first run survives the second.
    EXPECT_EQ(info.Subject, "typed then Esc");

    // Esc on the window itself.
    WhenOpen(editor, [&] {
        // For a PDF, row 2 is Author (Title, Subject, Author), which is why Author is expected
        // below.
        editor.table()->item(2, 1)->setText("set");
        PressEscape(&editor);
        EXPECT_FALSE(editor.isVisible());
    });
    editor.editMetaData(info);
    EXPECT_EQ(info.Author, "set");
}

TEST(MetadataCommand, InteropMp3YearAndPdfSubject) {
    // Both tools read the written files independently of the program, so the test cannot run
    // without them.
    if (!testing_support::HaveTool("exiftool") || !testing_support::HaveTool("pdfinfo")) GTEST_SKIP();
    CommandFixture f;
    EXPECT_EQ(f.command.action()->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(f.command.action()->text(), "Show / edit full meta data");

    const std::string mp3 = f.copy("mp3/latin1-space-padded.mp3", "song.mp3");
    // The callback is set before the trigger; triggering opens the editor for the selected file,
    // and the callback types into it.
    WhenOpen(f.editor, [&] { TypeInto(f.editor, "Year", "1987"); });
    f.command.action()->trigger();
    // With -s3, exiftool prints the bare value followed by a newline.
    const auto year = testing_support::RunCommand("exiftool -s3 -Year " + testing_support::ShellQuote(mp3));
    EXPECT_EQ(year.output, "1987\n");

    const std::string pdf = f.copy("pdf/classic.pdf", "report.pdf");
    WhenOpen(f.editor, [&] { TypeInto(f.editor, "Subject", "Quarterly figures"); });
    f.command.action()->trigger();
    const auto info = testing_support::RunCommand("pdfinfo " + testing_support::ShellQuote(pdf));
    // pdfinfo pads each label to a fixed column, so the spacing in the expected text must match
    // exactly.
    EXPECT_NE(info.output.find("Subject:         Quarterly figures"), std::string::npos) << info.output;

    // One backup for each written file, both in the same folder, and no message about either.
    EXPECT_EQ(f.Backups(), 2u);
    EXPECT_TRUE(f.prompter.messages.empty());
    // Each was backed up before the write.
    for (const std::string& file : {mp3, pdf}) EXPECT_TRUE(platform::FileExists(BackupCopyPath(file, 0))) << file;
}

// An MP3 block holds 30 bytes a field and 4 for the year: a longer value is
// cut and the user is told; an emptied field is written empty; a field left
// alone keeps its value. The index takes the tags the file holds.
TEST(MetadataCommand, Mp3FieldsCutBlankedAndUnchanged) {
    CommandFixture f;
    const std::string mp3 = f.copy("mp3/v11-track-zero-padded.mp3", "song.mp3");
    formats::Info before;
    // The file is read back with the same read rules the session uses.
    ReadMetaData(mp3, before, RulesOf(f.ini).read);
    ASSERT_EQ(before.Album, "Album");
    // This title is longer than 30 characters and plain ASCII, so cutting it at 30 bytes is the
    // same as cutting at 30 characters.
    const QString title = "A title of fifty-two characters, far more than thirty";
    WhenOpen(f.editor, [&] {
        SetValue(f.editor, "Title", title);
        SetValue(f.editor, "Artist", "");
        SetValue(f.editor, "Year", "19871");
        // "one;two;three;four;five;six" is 27 bytes and ";seven" would make it 33, over the 28
        // allowed, so seven is dropped. The six kept tags read back in alphabetical order.
        SetValue(f.editor, "Tags", "one;two;three;four;five;six;seven");
    });
    f.command.action()->trigger();
    formats::Info after;
    ReadMetaData(mp3, after, RulesOf(f.ini).read);
    EXPECT_EQ(after.Title, title.toStdString().substr(0, 30));
    EXPECT_EQ(after.Artist, "");
    EXPECT_EQ(after.Album, "Album");
    EXPECT_EQ(after.Year, "1987");
    // 28 bytes beside the track number: whole tags, in the order typed, while they fit.
    EXPECT_EQ(after.Keywords, "five;four;one;six;three;two");
    // One message covers every cut field, in the order Title, Year, Tags. The emptied Artist is
    // not reported.
    ASSERT_EQ(f.prompter.messages.size(), 1u);
    EXPECT_EQ(f.prompter.messages[0],
              mp3 + " cannot hold every value as it was entered:\nTitle: \"" + title.toStdString() +
                  "\" is stored as \"" + after.Title + "\"\nYear: \"19871\" is stored as \"1987\"\nTags: \"" +
                  "one;two;three;four;five;six;seven\" is stored as \"five;four;one;six;three;two\"");
    // The catalog takes the six tags that were stored, not the seven that were typed.
    const std::vector<std::string> indexed = f.catalog.TagsOfDocument(mp3);
    EXPECT_EQ(std::set<std::string>(indexed.begin(), indexed.end()),
              (std::set<std::string>{"one", "two", "three", "four", "five", "six"}));

    // Nothing edited: nothing written, nothing said.
    const auto bytes = testing_support::ReadBytes(mp3);
    // An empty callback closes the window without edits, so the bytes stay the same and the
    // message count stays at 1.
    WhenOpen(f.editor, [] {});
    f.command.action()->trigger();
    EXPECT_EQ(testing_support::ReadBytes(mp3), bytes);
    EXPECT_EQ(f.prompter.messages.size(), 1u);
}

TEST(MetadataCommand, NoChangeWritesNothing) {
    CommandFixture f;
    const std::string pdf = f.copy("pdf/classic.pdf", "report.pdf");
    const auto bytes = testing_support::ReadBytes(pdf);
    // The modification time is kept so the test can also catch a rewrite that produces identical
    // bytes.
    const int64_t mtime = MTimeNs(pdf);
    bool opened = false;
    WhenOpen(f.editor, [&] { opened = true; });
    f.command.action()->trigger();
    EXPECT_TRUE(opened);
    EXPECT_EQ(testing_support::ReadBytes(pdf), bytes);
    EXPECT_EQ(MTimeNs(pdf), mtime);
    EXPECT_EQ(f.Backups(), 0u);
}

TEST(MetadataCommand, RefusalsAndFailures) {
    CommandFixture f;
    // A JPEG picture.
    testing_support::WriteText(f.dir.file("picture.jpg"), "x");
    f.Choose({f.dir.file("picture.jpg")});
    f.command.action()->trigger();
    EXPECT_EQ(f.prompter.messages, std::vector<std::string>{"This function is not available for JPG files."});

    // Two documents, or none: nothing.
    const std::string pdf = f.copy("pdf/classic.pdf", "report.pdf");
    testing_support::CopyFixture(kFormats + "pdf", "classic.pdf", f.dir, "other.pdf");
    f.Choose({pdf, f.dir.file("other.pdf")});
    f.command.action()->trigger();
    f.view.documents->clearSelection();
    f.command.action()->trigger();
    // Neither two selected documents nor none adds a message, so the count is still 1 from the
    // JPEG.
    EXPECT_EQ(f.prompter.messages.size(), 1u);

    // A document that vanished after it was selected.
    testing_support::CopyFixture(kFormats + "pdf", "classic.pdf", f.dir, "gone.pdf");
    f.Choose({f.dir.file("gone.pdf")});
    // The file is removed after it was selected; the message must name it.
    std::filesystem::remove(f.dir.file("gone.pdf"));
    f.command.action()->trigger();
    ASSERT_EQ(f.prompter.messages.size(), 2u);
    EXPECT_NE(f.prompter.messages[1].find("gone.pdf"), std::string::npos);

    // A writer that answers false, then one that throws: each named with its
    // cause; the index and the backup folder unchanged.
    formats::Info indexed;
    indexed.Keywords = "a;b";
    // The catalog is seeded with "a;b" so the test can show that a failed write leaves the index
    // alone.
    f.catalog.AddFileToCatalog(pdf, indexed);
    // Each is an error that names the file and why.
    f.session.replaceDocumentIo(
        std::make_unique<ScriptedIo>(ReadDocumentFn(), [](const std::string& file, const formats::Info&) {
            return platform::FileOutcome::Failed(platform::FileFailure::ReadOnly, file);
        }));
    f.Choose({pdf});
    WhenOpen(f.editor, [&] { TypeInto(f.editor, "Tags", "c"); });
    f.command.action()->trigger();
    EXPECT_EQ(f.prompter.messages.back(), "\"" + pdf + "\" could not be written: the file is read-only.");
    f.session.replaceDocumentIo(std::make_unique<ScriptedIo>(
        ReadDocumentFn(), [](const std::string&, const formats::Info&) -> platform::FileOutcome {
            throw std::runtime_error("disk gone");
        }));
    WhenOpen(f.editor, [&] { TypeInto(f.editor, "Tags", "c"); });
    f.command.action()->trigger();
    EXPECT_EQ(f.prompter.messages.back(), "\"" + pdf + "\" could not be written: disk gone");
    EXPECT_EQ(f.prompter.messages.size(), 4u);
    // Only the two write failures go to errors. The JPEG refusal and the vanished-file notice
    // appear as messages only.
    EXPECT_EQ(f.prompter.errors, (std::vector<std::string>{f.prompter.messages[2], f.prompter.messages[3]}));
    EXPECT_EQ(f.catalog.JoinedMatches(pdf, false), "a;b");
    // A failed write leaves no backup behind.
    EXPECT_EQ(f.Backups(), 0u);
}

TEST(MetadataCommand, IdleWhileARunIsBusy) {
    CommandFixture f;
    FakeRunHost& host = f.host;
    // The command registers exactly its own action with the host.
    EXPECT_EQ(host.actions, std::vector<QAction*>{f.command.action()});
    host.busy = true;
    f.copy("pdf/classic.pdf", "report.pdf");
    bool opened = false;
    // If the editor were shown, the timer would record that and close it, so the test cannot hang.
    QTimer::singleShot(0, &f.editor, [&] {
        opened = f.editor.isVisible();
        f.editor.close();
    });
    // showFullMetaData is called directly while the host is busy. processEvents then runs the
    // timer, which finds the editor hidden.
    f.command.showFullMetaData();
    QApplication::processEvents();
    EXPECT_FALSE(opened);
}
