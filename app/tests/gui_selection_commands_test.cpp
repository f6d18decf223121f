// The whole window over real documents of all five kinds: every way of
// selecting documents in the list, followed by every command that changes
// tags. Read back with metatool, each selected document holds its old tags
// minus the removed plus the added ones, and every other document is byte
// for byte as it was.

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <algorithm>
#include <map>
#include <set>

#include "app/core/metadata_io.h"
#include "app/gui/metadata_command.h"
#include "app/gui/pool_tree.h"
#include "app/gui/selected_tags_list.h"
#include "app/tests/editor_steps.h"
#include "app/tests/gui_window_fixture.h"
#include "platform/file_moves.h"

using namespace app;
using namespace app::testing;
using testing_support::RunCommand;
using testing_support::ShellQuote;

namespace {

// Root of the source tree; each document's `from` path is appended to it to find the sample file
// that is copied into the test folder.
const std::string kSource = MORVEL_SOURCE_DIR;

// In list order (sorted by name), each with its first tags.
struct Document {
    const char* from;
    // Name the copy gets in the shown folder; because the entries are in name order, an entry's
    // index is also its row in the document list.
    const char* name;
    // Tag text written into the copy before the window opens: "shared" is held by all five, while
    // "x" is held only by rows 1 and 3.
    const char* tags;
};
const Document kDocuments[] = {
    {"/formats/tests/data/office/libreoffice.docx", "letter.docx", "shared;own docx"},
    {"/formats/tests/data/office/several-keywords.odt", "notes.odt", "shared;own odt;x"},
    {"/imagemeta/tests/data/jpeg-jfif2-exif-iptc-xmp.jpg", "picture.jpg", "shared;own jpg"},
    {"/formats/tests/data/pdf/classic.pdf", "report.pdf", "shared;own pdf;x"},
    {"/formats/tests/data/mp3/latin1-space-padded.mp3", "song.mp3", "shared;own mp3"},
};
// Must equal the number of entries in kDocuments, since the final check walks this many rows.
constexpr int kCount = 5;

using Tags = std::set<std::string>;

// What metatool reads, as every tag text is read.
Tags ReadBack(const std::string& file) {
    const std::string out = RunCommand(std::string(MORVEL_METATOOL) + " read " + ShellQuote(file)).output;
    // The leading newline makes the search match Keywords only at the start of an output line.
    const size_t at = out.find("\nKeywords=");
    // A missing field is reported together with metatool's whole output.
    EXPECT_NE(at, std::string::npos) << out;
    // Skips the 10 characters of "\nKeywords=", so the value starts right after the equals sign.
    const size_t from = at + 10;
    // The value runs up to the next newline and is split with the same formats::TagsOfText used
    // for every tag text.
    const auto tags = formats::TagsOfText(out.substr(from, out.find('\n', from) - from)).Items();
    // A set ignores the order and repeats of the tags, so comparisons depend only on which tags a
    // file holds.
    return {tags.begin(), tags.end()};
}

// A named way of selecting rows, used only through simulated clicks and keys, plus the rows it
// must leave highlighted.
struct Sequence {
    const char* name;
    std::function<void(WindowFixture&)> select;
    std::vector<int> selected;  // the rows highlighted afterwards
};

// Clicks the centre of the row's rectangle in the viewport, so the list handles it like a real
// mouse click with the given modifiers.
void Click(WindowFixture& f, int row, Qt::KeyboardModifiers m = Qt::NoModifier) {
    DocumentList& list = f.List();
    QTreeWidgetItem* item = list.topLevelItem(row);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, m, list.visualItemRect(item).center());
}
void Key(WindowFixture& f, Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier) {
    // Focus comes first so the key reaches the document list and its shortcuts.
    f.List().setFocus();
    QTest::keyClick(&f.List(), key, m);
}

// Every sequence begins with a plain click, which sets the current row before any modifier is
// used.
const Sequence kSequences[] = {
    {"a click on a selected row narrows",
     [](WindowFixture& f) {
         Click(f, 0);
         Click(f, 1, Qt::ControlModifier);
         // Rows 0 and 1 are selected here, so a plain click on row 0 narrows the selection to row
         // 0 alone.
         Click(f, 0);
     },
     {0}},
    {"Ctrl+A",
     [](WindowFixture& f) {
         Click(f, 2);
         Key(f, Qt::Key_A, Qt::ControlModifier);
     },
     {0, 1, 2, 3, 4}},
    {"Shift+click",
     [](WindowFixture& f) {
         Click(f, 1);
         // Shift+click extends from row 1 to row 3, which highlights rows 1, 2 and 3.
         Click(f, 3, Qt::ShiftModifier);
     },
     {1, 2, 3}},
    {"arrow keys",
     [](WindowFixture& f) {
         Click(f, 0);
         // Down moves the selection from row 0 to row 1; Shift+Down then extends it to row 2,
         // giving rows 1 and 2.
         Key(f, Qt::Key_Down);
         Key(f, Qt::Key_Down, Qt::ShiftModifier);
     },
     {1, 2}},
    {"Ctrl+click takes one away",
     [](WindowFixture& f) {
         Click(f, 0);
         Click(f, 3, Qt::ControlModifier);
         Click(f, 4, Qt::ControlModifier);
         // Row 0 is already selected, so Ctrl+click removes it and leaves rows 3 and 4.
         Click(f, 0, Qt::ControlModifier);
     },
     {3, 4}},
};

// Builds a fresh folder with the five tagged and catalogued documents, then records each one's
// tags and bytes before any command runs.
struct Window : WindowFixture {
    std::vector<std::string> paths;
    // Tags read back with metatool after they were written, so the baseline holds exactly the
    // kDocuments tags.
    std::vector<Tags> before;
    // Raw file contents, used to prove that unselected documents stay unchanged.
    std::vector<std::vector<uint8_t>> bytes;

    Window() {
        Settings();
        // Writes the tag pool; the pool commands find "Pooled" in the pool tree by exact text,
        // searching recursively.
        testing_support::WriteText(data + "keywords.dat", "Test\r\n\tPooled\r\n");
        for (const Document& d : kDocuments) {
            const std::string path = root + d.name;
            platform::CopyFileKeepTimes(kSource + d.from, path);
            const auto r = RunCommand(std::string(MORVEL_METATOOL) + " write " + ShellQuote(path) + " " +
                                      ShellQuote(std::string("Keywords=") + d.tags));
            // If the write failed, the sample would keep its own keywords and every expectation
            // would start from the wrong tags.
            EXPECT_EQ(r.exitCode, 0) << r.output;
            paths.push_back(path);
        }
        Open();
        for (const std::string& path : paths) {
            formats::Info info;
            ReadMetaData(path, info, window->session().rules().read);
            // The catalog gets each file's tags as read with the session's rules, so the later
            // catalog check starts from the same tags as the file.
            window->session().catalog().AddFileToCatalog(path, info);
            before.push_back(ReadBack(path));
            bytes.push_back(testing_support::ReadBytes(path));
        }
        Tab().showFolder(root);
        // Expanding the tree gives "Pooled" a visible rectangle for the click and double-click.
        Tab().poolTree()->expandAll();
    }
    SelectedTagsList& TagList() { return *Tab().selectedTagsList(); }
    QTreeWidgetItem* PoolItem(const char* text) {
        // value(0) yields null when no item matches.
        return Tab().poolTree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    }
};

struct Command {
    const char* name;
    // Runs the command on the selection; returns what goes and what comes
    // for each selected document (the shown tags are those common to all).
    std::function<std::pair<Tags, Tags>(Window&, const Tags& common)> run;
};

const Command kCommands[] = {
    {"Ins",
     [](Window& w, const Tags&) {
         w.prompter.inputs = {"added tag"};
         w.TagList().setFocus();
         QTest::keyClick(&w.TagList(), Qt::Key_Insert);
         return std::pair<Tags, Tags>{{}, {"added tag"}};
     }},
    {"Del",
     [](Window& w, const Tags&) {
         // Every document holds "shared", so the tag list shows it for any selection; it is
         // highlighted here as the tag to delete.
         for (QListWidgetItem* item : w.TagList().findItems("shared", Qt::MatchExactly)) item->setSelected(true);
         // The delete confirmation is answered Yes.
         w.prompter.answers = {true};
         w.TagList().setFocus();
         QTest::keyClick(&w.TagList(), Qt::Key_Delete);
         return std::pair<Tags, Tags>{{"shared"}, {}};
     }},
    {"paste",
     [](Window& w, const Tags&) {
         w.window->session().state().ClipboardTags = "clip one;clip2";
         // The clipboard is set directly, so the paste and replace actions must be refreshed
         // before the shortcut can find them enabled.
         w.TagList().updateCommands();
         Key(w, Qt::Key_V, Qt::ControlModifier);  // on the document list
         return std::pair<Tags, Tags>{{}, {"clip one", "clip2"}};
     }},
    {"replace",
     [](Window& w, const Tags& common) {
         w.window->session().state().ClipboardTags = "shared;swap";
         w.TagList().updateCommands();
         w.TagList().setFocus();
         QTest::keyClick(&w.TagList(), Qt::Key_R, Qt::ControlModifier);
         // Replace removes the shown common tags and adds the clipboard's tags; "shared" is in
         // both, so it stays.
         return std::pair<Tags, Tags>{common, {"shared", "swap"}};
     }},
    {"pool double-click",
     [](Window& w, const Tags&) {
         PoolTree& pool = *w.Tab().poolTree();
         const QPoint at = pool.visualItemRect(w.PoolItem("Pooled")).center();
         // The first click selects the item, and the double-click then adds it to the selected
         // documents.
         QTest::mouseClick(pool.viewport(), Qt::LeftButton, Qt::NoModifier, at);
         QTest::mouseDClick(pool.viewport(), Qt::LeftButton, Qt::NoModifier, at);
         return std::pair<Tags, Tags>{{}, {"Pooled"}};
     }},
    {"pool drop",
     [](Window& w, const Tags&) {
         PoolTree& pool = *w.Tab().poolTree();
         // The drag data is the data the pool tree's own model produces for the item.
         std::unique_ptr<QMimeData> mime(pool.model()->mimeData({pool.indexFromItem(w.PoolItem("Pooled"))}));
         QWidget* target = w.TagList().viewport();
         const QPoint p = target->rect().center();
         // The drag enter, move and drop are sent in the order a real drag delivers them.
         QDragEnterEvent enter(p, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(target, &enter);
         QDragMoveEvent move(p, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(target, &move);
         QDropEvent drop(QPointF(p), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(target, &drop);
         Pump();  // the run starts once the drag has ended
         return std::pair<Tags, Tags>{{}, {"Pooled"}};
     }},
    {"F3 then Ins",
     [](Window& w, const Tags&) {
         Tags added;
         const std::vector<std::string> selected = w.List().selectedPaths();
         QAction* f3 = w.Tab().metadataCommand()->action();
         const bool one = selected.size() == 1;
         EXPECT_EQ(f3->isEnabled(), one);  // F3 fits one document
         // The metadata editor is expected for one non-JPG document; for a JPG, only a message is
         // expected.
         const bool editable = one && !selected[0].ends_with(".jpg");
         if (editable) {
             WhenOpen(*w.Tab().metadataEditor(), [&] {
                 QTableWidget* t = w.Tab().metadataEditor()->table();
                 // Appends ";edited" to the value in the editor's Tags row.
                 for (int r = 0; r < t->rowCount(); ++r)
                     if (t->item(r, 0)->text() == "Tags")
                         TypeInto(*w.Tab().metadataEditor(), "Tags", t->item(r, 1)->text() + ";edited");
             });
             added.insert("edited");
         }
         Key(w, Qt::Key_F3);
         if (one && !editable) {
             EXPECT_EQ(w.prompter.messages, std::vector<std::string>{"This function is not available for JPG files."});
             w.prompter.messages.clear();
         }
         w.prompter.inputs = {"after"};
         QApplication::setActiveWindow(w.window.get());  // back from the metadata window
         w.TagList().setFocus();
         // Insert then runs on the same selection, whether or not the editor was used.
         QTest::keyClick(&w.TagList(), Qt::Key_Insert);
         added.insert("after");
         return std::pair<Tags, Tags>{{}, added};
     }},
};

}  // namespace

// Runs every selection sequence against every command (5 × 7 = 35 cases), each on a freshly built
// window.
TEST(SelectionCommands, EachCommandChangesExactlyTheHighlightedDocumentsByWhatItSays) {
    for (const Sequence& s : kSequences)
        for (const Command& c : kCommands) {
            SCOPED_TRACE(std::string(s.name) + " × " + c.name);
            Window w;
            s.select(w);
            std::vector<std::string> expectedPaths;
            for (int row : s.selected) expectedPaths.push_back(w.paths[size_t(row)]);
            // A wrong selection stops the case here, before any command runs.
            ASSERT_EQ(w.List().selectedPaths(), expectedPaths);
            EXPECT_EQ(w.Status(), std::to_string(expectedPaths.size()) + " document(s) selected");

            // The list shows what the highlighted documents share.
            Tags common = w.before[size_t(s.selected.front())];
            for (int row : s.selected) {
                Tags next;
                for (const std::string& t : w.before[size_t(row)])
                    if (common.count(t)) next.insert(t);
                common = next;
            }
            std::vector<std::string> shown;
            for (const QString& t : w.TagList().tags()) shown.push_back(t.toStdString());
            EXPECT_EQ(Tags(shown.begin(), shown.end()), common);

            const auto [removed, added] = c.run(w, common);
            // A case that does not become idle stops here, so nothing is read back while files may
            // still be changing.
            ASSERT_TRUE(w.WaitIdle());
            EXPECT_TRUE(w.prompter.messages.empty()) << w.prompter.messages.front();

            for (int i = 0; i < kCount; ++i) {
                const std::string& path = w.paths[size_t(i)];
                SCOPED_TRACE(path);
                // An unselected document must be byte-identical to its snapshot.
                if (std::find(s.selected.begin(), s.selected.end(), i) == s.selected.end()) {
                    EXPECT_EQ(testing_support::ReadBytes(path), w.bytes[size_t(i)]);
                    continue;
                }
                // Expected tags: the old tags minus the removed ones, plus the added ones.
                Tags expected;
                for (const std::string& t : w.before[size_t(i)])
                    if (!removed.count(t)) expected.insert(t);
                expected.insert(added.begin(), added.end());
                EXPECT_EQ(ReadBack(path), expected);
                // The catalog must hold the same tags as the file.
                std::vector<std::string> indexed = w.window->session().catalog().TagsOfDocument(path);
                EXPECT_EQ(Tags(indexed.begin(), indexed.end()), expected);
            }
            // The same documents stay selected, the first of them current.
            EXPECT_EQ(w.List().selectedPaths(), expectedPaths);
            EXPECT_EQ(w.List().currentPath(), expectedPaths.front());
        }
}
