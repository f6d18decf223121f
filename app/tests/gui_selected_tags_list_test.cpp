// The tag list of the selected documents beside the real document list,
// wired as the window wires them, over scripted documents (a file's content
// is its tag text). The selection is made with mouse and key events.

#include "app/gui/selected_tags_list.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <filesystem>
#include <stdexcept>

#include "app/gui/interface_language.h"
#include "app/gui/run_host.h"
#include "app/tests/fake_run_host.h"
#include "app/tests/tag_list_window.h"

using namespace app;
using testing_support::TempDir;

namespace {

using Organize = TagListWindow;

QStringList L(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* s : items) out << s;
    return out;
}

}  // namespace

// Every change of the highlighted rows shows the tags of exactly those rows.
TEST(SelectedTagsList, ShowsTheTagsOfExactlyTheHighlightedDocuments) {
    Organize o({"a;b", "b;c", "In progress;", "b;d", "b"});
    EXPECT_EQ(o.list->tags(), L({}));
    EXPECT_FALSE(o.list->addTagsAction()->isEnabled());  // nothing selected

    o.view.Click(0);
    EXPECT_EQ(o.list->tags(), L({"a", "b"}));
    EXPECT_TRUE(o.list->addTagsAction()->isEnabled());
    o.view.CtrlClick(1);
    EXPECT_EQ(o.list->tags(), L({"b"}));
    o.view.Click(0);  // a click on a row that is already selected narrows the selection
    EXPECT_EQ(o.view.Selected(), o.Paths({0}));
    EXPECT_EQ(o.list->tags(), L({"a", "b"}));
    EXPECT_EQ(o.host.statuses.back(), "1 document(s) selected");
    o.view.CtrlClick(0);  // and Ctrl+click takes the last one away
    EXPECT_TRUE(o.view.Selected().empty());
    EXPECT_EQ(o.list->tags(), L({}));
    EXPECT_FALSE(o.list->addTagsAction()->isEnabled());
    EXPECT_FALSE(o.list->deleteTagsAction()->isEnabled());
    EXPECT_EQ(o.host.statuses.back(), "0 document(s) selected");

    o.view.Click(2);  // a lone tag holding a space is one tag
    EXPECT_EQ(o.list->tags(), L({"In progress"}));
    o.view.Click(1);
    o.view.ShiftClick(4);
    EXPECT_EQ(o.view.Selected(), o.Paths({1, 2, 3, 4}));
    EXPECT_EQ(o.list->tags(), L({}));
    o.view.Click(3);
    o.view.Key(Qt::Key_Down);  // arrow keys move the selection
    EXPECT_EQ(o.view.Selected(), o.Paths({4}));
    EXPECT_EQ(o.list->tags(), L({"b"}));
    o.view.Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(o.view.Selected(), o.Paths({3, 4}));
    EXPECT_EQ(o.list->tags(), L({"b"}));
    o.view.CtrlA();
    EXPECT_EQ(o.view.Selected().size(), 5u);
    EXPECT_EQ(o.host.statuses.back(), "5 document(s) selected");
    EXPECT_EQ(o.list->tags(), L({}));
    o.view.Click(3);
    EXPECT_EQ(o.list->tags(), L({"b", "d"}));
}

// A narrowing click, then Ins: only the highlighted document is written, and
// it keeps the tags it had.
TEST(SelectedTagsList, AfterANarrowingClickOnlyThatDocumentChangesAndKeepsItsTags) {
    Organize o(
        {"alpha;beta gamma;Stra\xC3\x9F"
         "e;zeta",
         "x;zeta"});
    o.Select({0, 1});
    EXPECT_EQ(o.list->tags(), L({"zeta"}));
    o.view.Click(0);
    o.prompter.inputs = {"new"};
    o.list->setFocus();
    QTest::keyClick(o.list, Qt::Key_Insert);
    EXPECT_EQ(o.Tags(0),
              "alpha;beta gamma;new;Stra\xC3\x9F"
              "e;zeta");
    EXPECT_EQ(o.Tags(1), "x;zeta");
    EXPECT_EQ(o.docs.written, o.Paths({0}));
    EXPECT_EQ(o.view.Selected(), o.Paths({0}));
    EXPECT_EQ(o.list->tags(), L({"alpha", "beta gamma", "new",
                                 "Stra\xC3\x9F"
                                 "e",
                                 "zeta"}));
}

// Ctrl+A, then Ins: every document gets the tag, each keeping its own tags.
TEST(SelectedTagsList, CtrlAThenInsTagsEveryDocumentWithItsOwnTagsKept) {
    Organize o({"p1", "p2;x", "p3", "p4", "p5", "p6"});
    o.view.Click(0);
    o.view.CtrlA();
    o.prompter.inputs = {"Sylt2024"};
    o.list->addTypedTags();
    const char* expected[] = {"p1;Sylt2024", "p2;Sylt2024;x", "p3;Sylt2024",
                              "p4;Sylt2024", "p5;Sylt2024",   "p6;Sylt2024"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(o.Tags(i), expected[i]) << i;
        EXPECT_EQ(o.Indexed(i), expected[i]) << i;
    }
    EXPECT_EQ(o.host.totals, std::vector<int>{6});
    EXPECT_EQ(o.list->tags(), L({"Sylt2024"}));
    EXPECT_EQ(o.view.Selected().size(), 6u);
}

TEST(SelectedTagsList, CtrlASelectsAllTagsAndCtrlShiftANothing) {
    Organize o({"a;b;c"});
    o.Select({0});
    o.list->setFocus();
    QTest::keyClick(o.list, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(o.list->selectedItems().size(), 0);
    QTest::keyClick(o.list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(o.list->selectedItems().size(), 3);
}

TEST(SelectedTagsList, TypedTagsAreAddedAsWholeTags) {
    Organize o({"art", "art;x"});
    o.Select({0, 1});
    o.prompter.inputs = {"party", "x;art", "art; ART", ""};
    o.list->addTypedTags();  // party is no part of art
    EXPECT_EQ(o.Tags(0), "art;party");
    EXPECT_EQ(o.Tags(1), "art;party;x");
    EXPECT_EQ(o.list->tags(), L({"art", "party"}));
    o.list->addTypedTags();  // x is new to the list; the document holding it is not rewritten
    EXPECT_EQ(o.Tags(0), "art;party;x");
    EXPECT_EQ(o.docs.writes, 3);
    o.list->addTypedTags();  // every typed tag shows: nothing, no message
    o.list->addTypedTags();  // empty answer
    EXPECT_EQ(o.docs.writes, 3);
    EXPECT_TRUE(o.prompter.messages.empty());
    EXPECT_EQ(o.host.runCaptions, L({"2 files are being updated...", "2 files are being updated..."}));
    ASSERT_FALSE(o.host.statuses.isEmpty());
    EXPECT_EQ(o.host.statuses.back(), "");  // the run's status is cleared
    EXPECT_EQ(o.view.Selected(), o.Paths({0, 1}));
}

// A run that fails midway (here the step report throws) still ends: the
// commands come back and the run's status text goes with it.
TEST(SelectedTagsList, ARunLeftByAnExceptionEndsAndClearsItsStatus) {
    Organize o({"a", "b", "c"});
    o.Select({0, 1, 2});
    o.host.onProgress = [](int done) {
        if (done == 2) throw std::runtime_error("broken step");
    };
    o.prompter.inputs = {"new"};
    EXPECT_THROW(o.list->addTypedTags(), std::runtime_error);
    EXPECT_EQ(o.host.runCaptions, L({"3 files are being updated..."}));
    EXPECT_EQ(o.host.ended, 1);
    EXPECT_FALSE(o.host.runBusy());
    EXPECT_TRUE(o.list->addTagsAction()->isEnabled());
    ASSERT_FALSE(o.host.statuses.isEmpty());
    EXPECT_EQ(o.host.statuses.back(), "");
}

// The scope of a run: ended once on leaving it, normally or by an exception;
// only an exception takes the status text away; a released run is left to
// whoever carries it on.
TEST(RunScope, EndsTheRunOnceHoweverTheScopeIsLeft) {
    FakeRunHost host;
    {
        const RunScope run(host, "working", 3);
        EXPECT_TRUE(host.runBusy());
        host.showStatus("working");
    }
    EXPECT_EQ(host.ended, 1);
    EXPECT_FALSE(host.runBusy());
    EXPECT_EQ(host.statuses, L({"working"}));

    EXPECT_THROW(
        {
            const RunScope run(host, "failing", 0);
            throw std::runtime_error("failed");
        },
        std::runtime_error);
    EXPECT_EQ(host.ended, 2);
    EXPECT_FALSE(host.runBusy());
    EXPECT_EQ(host.statuses, L({"working", ""}));

    {
        RunScope run(host, "carried on", 0);
        run.release();
    }
    EXPECT_EQ(host.ended, 2);
    EXPECT_TRUE(host.runBusy());
    host.endRun();
}

TEST(SelectedTagsList, DeleteWithoutASelectedTagChangesNothing) {
    Organize o({"a;b", "a;c"});
    o.Select({0, 1});
    const auto stamp = std::filesystem::last_write_time(o.Path(0));
    o.prompter.answers = {true};
    o.list->setFocus();
    QTest::keyClick(o.list, Qt::Key_Delete);
    o.list->deleteSelectedTags();
    EXPECT_EQ(o.docs.writes, 0);
    EXPECT_TRUE(o.prompter.questions.empty());
    EXPECT_EQ(o.Tags(0), "a;b");
    EXPECT_EQ(std::filesystem::last_write_time(o.Path(0)), stamp);
}

TEST(SelectedTagsList, DeleteAsksThenRemovesTheTagInEachDocumentsSpelling) {
    Organize o({"Art;b", "art;c", "art"});
    o.Select({1, 0});  // row 1 clicked first
    ASSERT_EQ(o.list->tags(), L({"art"}));
    o.PickTags({"art"});
    o.prompter.answers = {false, true};
    o.list->setFocus();
    QTest::keyClick(o.list, Qt::Key_Delete);  // answered No
    EXPECT_EQ(o.docs.writes, 0);
    o.list->deleteSelectedTags();
    EXPECT_EQ(o.prompter.questions.size(), 2u);
    EXPECT_EQ(o.Tags(0), "b");
    EXPECT_EQ(o.Tags(1), "c");
    EXPECT_EQ(o.Tags(2), "art");
    EXPECT_EQ(o.Indexed(0), "b");
    EXPECT_EQ(o.catalog.TagIDOfTag("Art"), -1);
    // The same documents stay selected, the first of them current.
    EXPECT_EQ(o.view.Selected(), o.Paths({0, 1}));
    EXPECT_EQ(o.view.Current(), o.Path(0));
    EXPECT_EQ(o.list->tags(), L({}));
}

TEST(SelectedTagsList, CopyPasteAndReplaceUseTheInternalClipboard) {
    Organize o({"a;b", "c", "x;y", "a;z"});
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

    // Replace: the shown tags go, the clipboard's come; what a document
    // holds beyond the shown tags stays.
    o.state.ClipboardTags = "b;n";
    o.Select({2, 3});
    o.list->replaceTags();
    EXPECT_EQ(o.Tags(2), "b;n;x;y");
    EXPECT_EQ(o.Tags(3), "a;b;n;z");
    o.Select({0});
    o.list->copyTags();
    o.Select({2});
    o.list->replaceTags();
    EXPECT_EQ(o.Tags(2), "a;b");
    EXPECT_EQ(o.Indexed(2), "a;b");
    EXPECT_EQ(o.state.ClipboardTags, "");
    EXPECT_EQ(o.list->tags(), L({"a", "b"}));
}

TEST(SelectedTagsList, ATagHoldingTheSeparatorIsPastedWhole) {
    Organize o({"\"New York\" Paris", "Rome", "Oslo"}, ' ');
    o.Select({0});
    EXPECT_EQ(o.list->tags(), L({"New York", "Paris"}));
    o.list->copyTags();
    o.Select({1});
    o.list->pasteTags();
    EXPECT_EQ(o.Tags(1), "\"New York\" Paris Rome");
    EXPECT_EQ(o.list->tags(), L({"New York", "Paris", "Rome"}));
    // A lone New York is pasted whole, and stays whole, with ";" in force too.
    o.session.setTagSeparator(';');
    o.state.ClipboardTags = "New York;";
    o.Select({2});
    o.list->pasteTags();
    EXPECT_EQ(o.Tags(2), "New York;Oslo");
    o.Select({2});
    o.PickTags({"Oslo"});
    o.prompter.answers = {true};
    o.list->deleteSelectedTags();
    EXPECT_EQ(o.Tags(2), "New York;");
    EXPECT_EQ(o.list->tags(), L({"New York"}));
}

TEST(SelectedTagsList, ClipboardShortcutsWorkOnBothListsAndFireOncePerPress) {
    Organize o({"a;b", "c"});
    o.Select({0});
    o.list->setFocus();
    QTest::keyClick(o.list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(o.state.ClipboardTags, "a;b");
    o.Select({1});
    o.view.Key(Qt::Key_V, Qt::ControlModifier);  // on the document list
    EXPECT_EQ(o.docs.writes, 1);
    EXPECT_EQ(o.Tags(1), "a;b;c");
}

TEST(SelectedTagsList, DroppingATagTheListShowsOnlyTellsSo) {
    Organize o({"art"});
    o.Select({0});
    o.list->addPoolTag("Art");
    EXPECT_EQ(o.prompter.messages, std::vector<std::string>{"The file is already tagged with this tag."});
    EXPECT_EQ(o.docs.writes, 0);
}

TEST(SelectedTagsList, APoolTagOrCategoryAddedToThreeDocumentsTagsAllThree) {
    Organize o({"a", "b", "c", "d"});
    o.Select({1, 0, 2});              // row 1 clicked first
    o.list->addPoolTag("  Places ");  // a category's name is a tag like any other
    EXPECT_EQ(o.Tags(0), "a;Places");
    EXPECT_EQ(o.Tags(1), "b;Places");
    EXPECT_EQ(o.Tags(2), "c;Places");
    EXPECT_EQ(o.Tags(3), "d");
    EXPECT_EQ(o.view.Selected(), o.Paths({0, 1, 2}));
    EXPECT_EQ(o.view.Current(), o.Path(0));
    EXPECT_EQ(o.list->tags(), L({"Places"}));
}

TEST(SelectedTagsList, APoolTagWithNothingSelectedTagsTheFirstDocument) {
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
    o.Select({4, 1});
    o.prompter.inputs = {"n"};
    o.list->addTypedTags();
    EXPECT_EQ(o.view.Selected(), o.Paths({1, 4}));
    EXPECT_EQ(o.view.Current(), o.Path(1));
    EXPECT_EQ(o.Tags(2), "c");
    EXPECT_EQ(o.list->tags(), L({"n"}));
}

TEST(SelectedTagsList, FailuresAreCountedInOneMessageInTheInterfaceLanguage) {
    struct Case {
        const char* language;
        std::string head, quoteOpen, quoteClose, reason;
    };
    const Case cases[] = {
        {"en", "2 file(s) could not be updated.", "\"", "\"", " could not be written: the file is read-only."},
        {"de", "2 Datei(en) konnten nicht aktualisiert werden.", "\xE2\x80\x9E", "\xE2\x80\x9C",
         " konnte nicht geschrieben werden: Die Datei ist schreibgesch\xC3\xBCtzt."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        InterfaceLanguage language{QString(MORVEL_TRANSLATIONS_DIR)};
        language.apply(c.language);
        Organize o({"a", "b", "c"});
        o.docs.failingWrites = {o.Path(1), o.Path(2)};
        o.Select({0, 1, 2});
        o.prompter.inputs = {"n"};
        o.list->addTypedTags();
        EXPECT_EQ(o.prompter.messages,
                  std::vector<std::string>{c.head + "\n" + c.quoteOpen + o.Path(1) + c.quoteClose + c.reason + "\n" +
                                           c.quoteOpen + o.Path(2) + c.quoteClose + c.reason});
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
    TempDir other;
    const std::string elsewhere = other.file("elsewhere.pdf");
    AddIndexedDocument(o.catalog, elsewhere, "other");
    o.view.Click(0);
    o.view.CtrlA();

    o.host.onProgress = [&](int done) {
        if (done == 3) {
            o.view.documents->showFolder(other.path() + "/");
            o.view.Click(0);
        }
        if (done == 5) {
            EXPECT_FALSE(o.list->addTagsAction()->isEnabled());
            EXPECT_FALSE(o.list->pasteTagsAction()->isEnabled());
            o.list->addTypedTags();  // a second command does not start
            o.list->addPoolTag("second");
            QTest::keyClick(o.list, Qt::Key_Insert);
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
        EXPECT_EQ(o.Tags(i), expected) << i;
        EXPECT_EQ(o.Indexed(i), expected) << i;
    }
    EXPECT_EQ(o.host.ended, 1);
    EXPECT_TRUE(o.list->addTagsAction()->isEnabled());
    // The list shows what is selected in the folder now shown.
    EXPECT_EQ(o.view.Selected(), std::vector<std::string>{elsewhere});
    EXPECT_EQ(o.list->tags(), L({"other"}));
}

TEST(SelectedTagsList, CancelAfterTenDocuments) {
    std::vector<std::string> fifty(50, "old");
    Organize o(fifty);
    o.view.Click(0);
    o.view.CtrlA();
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
        EXPECT_EQ(o.Indexed(i), o.Tags(i)) << i;
    }
}
