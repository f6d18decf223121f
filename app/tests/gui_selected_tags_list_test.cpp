#include "app/gui/selected_tags_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <filesystem>
#include <set>

#include "app/gui/interface_language.h"
#include "app/tests/fake_document_list.h"
#include "app/tests/fake_documents.h"
#include "app/tests/fake_prompter.h"
#include "app/tests/fake_run_host.h"

using namespace app;
using testing_support::TempDir;

namespace {

// A folder of scripted documents (content = tag text), indexed, and the tag list over it.
struct Organize {
    TempDir dir;
    Catalog catalog;
    platform::IniFile ini;
    MainState state;
    FakePrompter prompter;
    FakeRunHost host;
    FakeDocumentList documents;
    FakeDocuments docs;
    std::unique_ptr<SelectedTagsList> list;

    explicit Organize(const std::vector<std::string>& tagsOfDocuments, char separator = ';') {
        state.TagSeparator = separator;
        catalog.SetTagSeparator(separator);
        ini.Write(platform::settings::kBackup, false);
        documents.Show(dir.path() + "/", AddIndexedDocuments(catalog, dir, tagsOfDocuments));
        list = std::make_unique<SelectedTagsList>(host, documents, catalog, ini, state, prompter);
        list->setDocumentIo(docs.reader(), docs.writer());
    }
    const std::string& Path(int i) const { return documents.rows[size_t(i)]; }
    std::string Tags(int i) const { return ReadText(Path(i)); }
    void Select(std::initializer_list<int> rows) {
        documents.Select(rows);
        list->selectionChanged();
    }
};

QStringList L(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* s : items) out << s;
    return out;
}

}  // namespace

TEST(SelectedTagsList, ShowsTheTagsTheSelectedDocumentsShare) {
    Organize o({"a;b", "b;c", "New York"});
    o.Select({0, 1});
    EXPECT_EQ(o.list->tags(), L({"b"}));
    o.documents.Select({0});  // one of two deselected: the list stays
    o.documents.selected.clear();
    o.list->selectionChanged();
    EXPECT_EQ(o.list->tags(), L({"b"}));
    o.Select({2});
    EXPECT_EQ(o.list->tags(), L({"New", "York"}));  // the index splits a lone text at its spaces
}

TEST(SelectedTagsList, CtrlASelectsAllTagsAndCtrlShiftANothing) {
    Organize o({"a;b;c"});
    o.Select({0});
    o.list->show();
    QTest::keyClick(o.list.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(o.list->selectedItems().size(), 0);
    QTest::keyClick(o.list.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(o.list->selectedItems().size(), 3);
}

TEST(SelectedTagsList, TypedTagsAreAddedAsWholeTags) {
    Organize o({"art", "art;x"});
    o.Select({0, 1});
    o.prompter.inputs = {"party", "x;art", "art; ART", ""};
    o.list->addTypedTags();  // party is no part of art any more
    EXPECT_EQ(o.Tags(0), "art;party");
    EXPECT_EQ(o.Tags(1), "art;party;x");
    EXPECT_EQ(o.list->tags(), L({"art", "party"}));
    o.list->addTypedTags();  // x is new to the list
    EXPECT_EQ(o.Tags(0), "art;party;x");
    EXPECT_EQ(o.docs.writes, 4);
    o.list->addTypedTags();  // every typed tag shows: nothing, no message
    o.list->addTypedTags();  // empty answer
    EXPECT_EQ(o.docs.writes, 4);
    EXPECT_TRUE(o.prompter.messages.empty());
    EXPECT_EQ(o.host.runCaptions, L({"2 files are being updated...", "2 files are being updated..."}));
    ASSERT_FALSE(o.host.statuses.isEmpty());
    EXPECT_EQ(o.host.statuses.back(), "");  // the run's status is cleared
    EXPECT_EQ(o.documents.selectedPaths(), (std::vector<std::string>{o.Path(0), o.Path(1)}));
}

TEST(SelectedTagsList, DeleteWithoutASelectedTagChangesNothing) {
    Organize o({"a;b", "a;c"});
    o.Select({0, 1});
    const auto stamp = std::filesystem::last_write_time(o.Path(0));
    o.prompter.answers = {true};
    QTest::keyClick(o.list.get(), Qt::Key_Delete);
    o.list->deleteSelectedTags();
    EXPECT_EQ(o.docs.writes, 0);
    EXPECT_TRUE(o.prompter.questions.empty());
    EXPECT_EQ(o.Tags(0), "a;b");
    EXPECT_EQ(std::filesystem::last_write_time(o.Path(0)), stamp);
}

TEST(SelectedTagsList, DeleteAsksThenRemovesTheTagInEachDocumentsSpelling) {
    Organize o({"Art;b", "art;c", "art"});
    o.Select({1, 0});  // row 1 is current
    ASSERT_EQ(o.list->tags(), L({"art"}));
    o.list->item(0)->setSelected(true);
    o.prompter.answers = {false, true};
    o.list->deleteSelectedTags();  // answered No
    EXPECT_EQ(o.docs.writes, 0);
    o.list->deleteSelectedTags();
    EXPECT_EQ(o.prompter.questions.size(), 2u);
    EXPECT_EQ(o.Tags(0), "b");
    EXPECT_EQ(o.Tags(1), "c");
    EXPECT_EQ(o.catalog.GetMatches(o.Path(0), false), "b");
    EXPECT_EQ(o.catalog.TagIDOfTag("Art"), -1);
    // Only the current row stays selected, and the list shows its tags.
    EXPECT_EQ(o.documents.selectedPaths(), std::vector<std::string>{o.Path(1)});
    EXPECT_EQ(o.list->tags(), L({"c"}));
}

TEST(SelectedTagsList, CopyPasteAndReplaceUseTheInternalClipboard) {
    Organize o({"a;b", "c", "x"});
    EXPECT_FALSE(o.list->pasteTagsAction()->isEnabled());
    o.Select({2});
    o.state.ClipboardTags = "kept";
    o.list->clear();
    o.list->copyTags();  // an empty list keeps the clipboard
    EXPECT_EQ(o.state.ClipboardTags, "kept");

    o.state.ClipboardTags.clear();
    o.Select({0});
    o.list->copyTags();
    EXPECT_EQ(o.state.ClipboardTags, "a;b");
    EXPECT_TRUE(o.list->pasteTagsAction()->isEnabled());
    o.Select({1});
    o.list->pasteTags();
    EXPECT_EQ(o.Tags(1), "a;b;c");
    EXPECT_EQ(o.state.ClipboardTags, "");
    EXPECT_FALSE(o.list->pasteTagsAction()->isEnabled());
    o.list->pasteTags();  // nothing to paste
    o.list->replaceTags();
    EXPECT_EQ(o.docs.writes, 1);

    o.Select({0});
    o.list->copyTags();
    o.Select({2});
    o.list->replaceTags();
    EXPECT_EQ(o.Tags(2), "a;b");
    EXPECT_EQ(o.catalog.GetMatches(o.Path(2), false), "a;b");
    EXPECT_EQ(o.state.ClipboardTags, "");
    EXPECT_EQ(o.list->tags(), L({"a", "b"}));
}

TEST(SelectedTagsList, ATagHoldingTheSeparatorIsPastedWhole) {
    Organize o({"\"New York\" Paris", "Rome"}, ' ');
    o.Select({0});
    EXPECT_EQ(o.list->tags(), L({"New York", "Paris"}));
    o.list->item(0)->setSelected(true);
    o.list->copyTags();
    o.Select({1});
    o.list->pasteTags();
    EXPECT_EQ(o.Tags(1), "\"New York\" Paris Rome");
    EXPECT_EQ(o.list->tags(), L({"New York", "Paris", "Rome"}));
}

TEST(SelectedTagsList, ClipboardShortcutsWorkOnBothListsAndFireOncePerPress) {
    Organize o({"a;b", "c"});
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* documentList = new QListWidget;  // stands in for the document list
    documentList->addActions(o.list->clipboardActions());
    o.list->setParent(&window);
    layout->addWidget(documentList);
    layout->addWidget(o.list.get());
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    o.Select({0});
    o.list->setFocus();
    QTest::keyClick(o.list.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(o.state.ClipboardTags, "a;b");
    o.Select({1});
    documentList->setFocus();
    QTest::keyClick(documentList, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(o.docs.writes, 1);
    EXPECT_EQ(o.Tags(1), "a;b;c");
    o.list->setParent(nullptr);
}

TEST(SelectedTagsList, DroppingATagTheListShowsOnlyTellsSo) {
    Organize o({"art"});
    o.Select({0});
    o.list->addPoolTag("Art");
    EXPECT_EQ(o.prompter.messages, std::vector<std::string>{"The file is already tagged with this tag."});
    EXPECT_EQ(o.docs.writes, 0);
}

TEST(SelectedTagsList, APoolTagOrCategoryDroppedOnThreeDocumentsTagsAllThree) {
    Organize o({"a", "b", "c", "d"});
    o.Select({1, 0, 2});  // row 1 current
    o.list->addPoolTag("  Places ");  // a category's name is a tag like any other
    EXPECT_EQ(o.Tags(0), "a;Places");
    EXPECT_EQ(o.Tags(1), "b;Places");
    EXPECT_EQ(o.Tags(2), "c;Places");
    EXPECT_EQ(o.Tags(3), "d");
    EXPECT_EQ(o.documents.selectedPaths(), std::vector<std::string>{o.Path(1)});
    EXPECT_EQ(o.list->tags(), L({"b", "Places"}));
}

TEST(SelectedTagsList, ADropWithNothingSelectedTagsTheFirstDocument) {
    Organize o({"a", "b"});
    o.list->addPoolTag("new");
    EXPECT_EQ(o.Tags(0), "a;new");
    EXPECT_EQ(o.Tags(1), "b");
    EXPECT_EQ(o.list->tags(), L({"a", "new"}));

    Organize empty({});
    empty.list->addPoolTag("new");
    EXPECT_EQ(empty.host.runCaptions.size(), 0);
}

TEST(SelectedTagsList, RowsTwoAndFiveAreSelectedAgainAfterARun) {
    Organize o({"a", "b", "c", "d", "e", "f"});
    o.Select({1, 4});
    o.prompter.inputs = {"n"};
    o.list->addTypedTags();
    EXPECT_EQ(o.documents.selectedPaths(), (std::vector<std::string>{o.Path(1), o.Path(4)}));
    EXPECT_EQ(o.documents.current, o.Path(1));
    EXPECT_EQ(o.Tags(2), "c");
    EXPECT_EQ(o.list->tags(), L({"n"}));
}

TEST(SelectedTagsList, FailuresAreCountedInOneMessageInTheInterfaceLanguage) {
    struct Case {
        const char* language;
        std::string head, quoteOpen, quoteClose, reason;
    };
    const Case cases[] = {
        {"en",
         "An error occured while updating tags. 1 file(s) may be opened by another application or write-protected.",
         "\"", "\"", " could not be written: the file is read-only."},
        {"de",
         "Beim Aktualisieren der Tags ist ein Fehler aufgetreten. 1 Datei(en) sind m\xC3\xB6glicherweise in einem "
         "anderen Programm ge\xC3\xB6" "ffnet oder schreibgesch\xC3\xBCtzt.",
         "\xE2\x80\x9E", "\xE2\x80\x9C", " konnte nicht geschrieben werden: Die Datei ist schreibgesch\xC3\xBCtzt."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        InterfaceLanguage language{QString(MORVEL_TRANSLATIONS_DIR)};
        language.apply(c.language);
        Organize o({"a", "b", "c"});
        o.docs.failingWrites = {o.Path(1)};
        o.Select({0, 1, 2});
        o.prompter.inputs = {"n"};
        o.list->addTypedTags();
        EXPECT_EQ(o.prompter.messages,
                  std::vector<std::string>{c.head + "\n" + c.quoteOpen + o.Path(1) + c.quoteClose + c.reason});
        EXPECT_EQ(o.Tags(1), "b");
        language.apply("en");
    }
}

// The message about a failed write comes after the list and the status bar
// show what the files hold: not the tag that could not be written.
TEST(SelectedTagsList, AFailureMessageShowsOverTheListAsTheFilesAre) {
    Organize o({"a", "a"});
    o.docs.failingWrites = {o.Path(0), o.Path(1)};
    o.Select({0, 1});
    o.prompter.inputs = {"n"};
    QStringList tagsBehind;
    QString statusBehind = "never shown";
    o.prompter.onMessage = [&](const std::string&) {
        tagsBehind = o.list->tags();
        statusBehind = o.host.statuses.isEmpty() ? QString() : o.host.statuses.back();
    };
    o.list->addTypedTags();
    ASSERT_EQ(o.prompter.messages.size(), 1u);
    EXPECT_EQ(tagsBehind, L({"a"}));
    EXPECT_EQ(statusBehind, "");
}

// During a run over 50 documents the user changes the folder, tries a second
// command and asks to close the window.
TEST(SelectedTagsList, ARunKeepsItsDocumentsAndStopsWhenAskedTo) {
    std::vector<std::string> fifty(50, "old");
    Organize o(fifty);
    const std::vector<std::string> paths = o.documents.rows;
    TempDir other;
    const std::string elsewhere = other.file("elsewhere.pdf");
    testing_support::WriteText(elsewhere, "other");
    o.documents.selected.clear();
    for (const auto& p : o.documents.rows) o.documents.selected.insert(p);
    o.documents.current = o.Path(0);
    o.list->selectionChanged();

    o.host.onProgress = [&](int done) {
        if (done == 3) {
            o.documents.Show(other.path() + "/", {elsewhere});
            o.documents.Select({0});
            o.list->selectionChanged();
        }
        if (done == 5) {
            EXPECT_FALSE(o.list->addTagsAction()->isEnabled());
            EXPECT_FALSE(o.list->pasteTagsAction()->isEnabled());
            o.list->addTypedTags();  // a second command does not start
            o.list->addPoolTag("second");
            QTest::keyClick(o.list.get(), Qt::Key_Insert);
        }
        if (done == 7) o.host.cancelled = true;  // the window is asked to close
    };
    o.docs.beforeWrite = [](const std::string&) { QCoreApplication::processEvents(); };
    o.prompter.inputs = {"new", "never asked"};
    o.list->addTypedTags();
    EXPECT_EQ(o.prompter.inputs.size(), 1u);
    EXPECT_EQ(o.host.runCaptions, L({"50 files are being updated..."}));
    EXPECT_EQ(o.docs.writes, 7);
    EXPECT_EQ(ReadText(elsewhere), "other");
    for (int i = 0; i < 50; ++i) {
        const std::string expected = i < 7 ? "new;old" : "old";
        EXPECT_EQ(ReadText(paths[size_t(i)]), expected) << i;
        EXPECT_EQ(o.catalog.GetMatches(paths[size_t(i)], false), expected) << i;
    }
    EXPECT_EQ(o.host.ended, 1);
    EXPECT_TRUE(o.list->addTagsAction()->isEnabled());
    // The list shows what is selected in the folder now shown.
    EXPECT_EQ(o.documents.selectedPaths(), std::vector<std::string>{elsewhere});
}

TEST(SelectedTagsList, CancelAfterTenDocuments) {
    std::vector<std::string> fifty(50, "old");
    Organize o(fifty);
    for (const auto& p : o.documents.rows) o.documents.selected.insert(p);
    o.documents.current = o.Path(0);
    std::vector<std::vector<uint8_t>> before;
    for (int i = 0; i < 50; ++i) before.push_back(testing_support::ReadBytes(o.Path(i)));
    o.host.onProgress = [&](int done) {
        if (done == 10) o.host.cancelled = true;
    };
    o.prompter.inputs = {"new"};
    o.list->addTypedTags();
    EXPECT_EQ(o.docs.writes, 10);
    for (int i = 0; i < 50; ++i) {
        if (i >= 10) {
            EXPECT_EQ(testing_support::ReadBytes(o.Path(i)), before[size_t(i)]) << i;
        }
        EXPECT_EQ(o.catalog.GetMatches(o.Path(i), false), o.Tags(i)) << i;
    }
}
