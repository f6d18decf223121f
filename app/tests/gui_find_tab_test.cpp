#include "app/gui/find_tab.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "app/gui/check_combo_box.h"
#include "app/gui/filter_dialog.h"
#include "app/gui/interface_language.h"
#include "app/gui/result_model.h"
#include "app/tests/session_harness.h"
#include "testing/temp_dir.h"

using namespace app;

namespace {

// A root folder with documents whose names test the edges, indexed.
struct FindFixture : SessionHarness {
    testing_support::TempDir dir;
    std::string root = dir.path() + "/root/";
    std::unique_ptr<FindTab> tab;

    FindFixture() {
        catalog.SetCategoryOfTag([](const std::string& tag) { return tag == "Work" ? "Office" : ""; });
        platform::ForceDirectories(root + "sub");
        platform::ForceDirectories(dir.path() + "/outside");
        Add(root + "a.pdf", "Work;2024");
        Add(root + "sub/ x.pdf", "wood");
        Add(root + "M\xC3\xBCller;, #'\" q.docx", "M\xC3\xBCller");
        Add(root + "bytes-\xFF\xFE/n.pdf", "raw");
        Add(dir.path() + "/outside/o.pdf", "far");
        tab = std::make_unique<FindTab>(session, host, prompter, opener, [this] { return root; });
        tab->resize(1000, 600);
        tab->show();
        QApplication::setActiveWindow(tab.get());
    }
    void Add(const std::string& path, const std::string& keywords) {
        platform::ForceDirectories(platform::ExtractFileDir(path));
        testing_support::WriteText(path, "x");
        formats::Info info;
        info.Keywords = keywords;
        catalog.AddFileToCatalog(path, info);
    }
    template <class T>
    T* child(const char* name) const {
        T* w = tab->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* searchEdit() const { return child<QLineEdit>("searchEdit"); }
    QTableView* view() const { return child<QTableView>("resultView"); }
    ResultModel* model() const { return tab->resultModel(); }
    void Search(const QString& text) {
        searchEdit()->setText(text);
        QTest::keyClick(searchEdit(), Qt::Key_Return);
    }
    // Selects the result row whose full path is `path`; false when none.
    bool Select(const std::string& path) {
        for (int r = 0; r < model()->rowCount(); ++r)
            if (model()->rowAt(r)->Path == path) {
                view()->setCurrentIndex(model()->index(r, 0));
                view()->setFocus();
                return true;
            }
        return false;
    }
    std::vector<std::string> ShownPaths() const {
        std::vector<std::string> paths;
        for (int r = 0; r < model()->rowCount(); ++r) paths.push_back(model()->rowAt(r)->Path);
        return paths;
    }
};

// A click as a hand makes it: press, a pause (none for 0), release, at a
// point of a widget. The events go to its window, so that Qt routes them as
// it routes the mouse: once a press has opened a drop-down list, the release
// goes to that list.
void ClickAt(QWidget* widget, QPoint pos, int pauseMs) {
    // What the window system has queued (a window activated after a list was
    // opened by keyboard) is handled first, as it is before a hand moves.
    QApplication::processEvents();
    QWidget* top = widget->window();
    const QPoint at = widget->mapTo(top, pos);
    QTest::mousePress(top->windowHandle(), Qt::LeftButton, {}, at);
    if (pauseMs > 0) QTest::qWait(pauseMs);
    QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, {}, at);
}

// The find tab's fixture with a second category ("Private Life" of Home),
// its filter dialog open.
struct FilterFixture : FindFixture {
    FilterDialog* dialog = nullptr;
    CheckComboBox* checks = nullptr;
    explicit FilterFixture(char separator = ';') {
        session.setTagSeparator(separator);
        catalog.SetCategoryOfTag([](const std::string& tag) {
            return tag == "Work" ? "Office" : tag == "Home" ? "Private Life" : "";
        });
        Add(root + "both.pdf", "Work;Home");
        Add(root + "home.pdf", "Home");
        Open();
    }
    void Open() {
        ClickAt(child<QPushButton>("filterButton"), child<QPushButton>("filterButton")->rect().center(), 0);
        dialog = tab->filterDialog();
        EXPECT_TRUE(dialog->isVisible());
        checks = dialog->findChild<CheckComboBox*>("categoryChecks");
    }
    template <class T>
    T* part(const char* name) const {
        T* w = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Click(const char* name) { ClickAt(part<QWidget>(name), part<QWidget>(name)->rect().center(), 0); }
    QListView* list() const { return static_cast<QListView*>(checks->view()); }
    // The point of the category list's item, in the list's viewport.
    QPoint ItemPoint(int row) const { return list()->visualRect(checks->model()->index(row, 0)).center(); }
    // Types the text into the emptied tag input and adds it with Enter.
    void TypeTags(const QString& text) {
        auto* edit = part<QLineEdit>("tagEdit");
        ClickAt(edit, edit->rect().center(), 0);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        EXPECT_EQ(edit->text(), text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QStringList Entries() const {
        QStringList out;
        auto* box = part<QListWidget>("tagBox");
        for (int i = 0; i < box->count(); ++i) out.push_back(box->item(i)->text());
        return out;
    }
    std::vector<bool> Checked() const {
        std::vector<bool> out;
        for (int r = 0; r < checks->count(); ++r) out.push_back(checks->isItemChecked(r));
        return out;
    }
};

}  // namespace

TEST(FindTab, SearchesByTagAndPathAndReportsInTheStatusBar) {
    FindFixture f;
    f.Search("2024");
    EXPECT_EQ(f.ShownPaths(), std::vector<std::string>{f.root + "a.pdf"});
    ASSERT_EQ(f.host.statuses.size(), 1u);
    EXPECT_TRUE(QRegularExpression("^1 document\\(s\\) found in \\d+\\.\\d{3} seconds\\.$")
                    .match(f.host.statuses.back())
                    .hasMatch())
        << f.host.statuses.back().toStdString();
    EXPECT_EQ(f.model()->data(f.model()->index(0, colTags)).toString(), "2024;Work");
    EXPECT_EQ(f.model()->data(f.model()->index(0, colCategories)).toString(), "Office");

    // nothing found: no row, and the German decimal point
    f.state.CurrentLanguage = "de";
    f.Search("nothing");
    EXPECT_EQ(f.model()->rowCount(), 0);
    EXPECT_TRUE(QRegularExpression("^0 document\\(s\\) found in \\d+,\\d{3} seconds\\.$")
                    .match(f.host.statuses.back())
                    .hasMatch());
    // an empty search does nothing
    f.Search("");
    EXPECT_EQ(f.host.statuses.size(), 2u);

    // titles: the program sets the first three
    f.tab->setColumnTitles({"Dateiname", "Ort", "Kategorien"});
    EXPECT_EQ(f.model()->headerData(0, Qt::Horizontal).toString(), "Dateiname");
    EXPECT_EQ(f.model()->headerData(2, Qt::Horizontal).toString(), "Kategorien");
    EXPECT_EQ(f.model()->headerData(3, Qt::Horizontal).toString(), "Tags");

    // a title click sorts in the model; clearResults leaves no row
    f.Search(QString::fromStdString(f.root));
    ASSERT_EQ(f.model()->rowCount(), 4);
    f.view()->sortByColumn(colFilename, Qt::DescendingOrder);
    EXPECT_EQ(f.model()->data(f.model()->index(0, colFilename)).toString(), "x.pdf");
    f.tab->clearResults();
    EXPECT_EQ(f.model()->rowCount(), 0);
    QTest::keyClick(f.view(), Qt::Key_Return, Qt::ControlModifier);  // no row: nothing
    EXPECT_TRUE(f.opener.opened.empty());
    EXPECT_TRUE(f.prompter.messages.empty());
}

TEST(FindTab, CompletesTypedTagsInIndexOrder) {
    FindFixture f;
    QLineEdit* edit = f.searchEdit();
    edit->setFocus();
    QTest::keyClicks(edit, "wo");
    EXPECT_EQ(edit->text(), "work");  // Work has a lower ID than wood
    EXPECT_EQ(edit->selectedText(), "rk");

    edit->clear();
    QTest::keyClick(edit, 'M');
    QKeyEvent umlaut(QEvent::KeyPress, Qt::Key_Udiaeresis, Qt::NoModifier, QString::fromUtf8("\xC3\xBC"));
    QApplication::sendEvent(edit, &umlaut);
    EXPECT_EQ(edit->text(), QString::fromUtf8("M\xC3\xBCller"));
    EXPECT_EQ(edit->selectedText(), "ller");
    EXPECT_EQ(edit->selectionStart(), 2);
    // Backspace and Delete take the proposal away and complete nothing; the next key completes again
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QString::fromUtf8("M\xC3\xBC"));
    QTest::keyClick(edit, Qt::Key_L);
    EXPECT_EQ(edit->text(), QString::fromUtf8("M\xC3\xBCller"));
    EXPECT_EQ(edit->selectedText(), "ler");
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), QString::fromUtf8("M\xC3\xBCl"));
    QTest::keyClick(edit, Qt::Key_L);
    EXPECT_EQ(edit->text(), QString::fromUtf8("M\xC3\xBCller"));
    EXPECT_EQ(edit->selectedText(), "er");
    // a text set by the program is not completed
    edit->setText("wo");
    EXPECT_EQ(edit->text(), "wo");
}

// Double click, Ctrl+Enter: the document; F5: its folder; each by its exact
// path, also when it is not UTF-8 or holds quotes and separators.
TEST(FindTab, ResultActionsOpenTheExactDocumentAndItsFolder) {
    FindFixture f;
    f.Search(QString::fromStdString(f.root));
    const std::string spaced = f.root + "sub/ x.pdf";
    ASSERT_TRUE(f.Select(spaced));

    const QRect cell = f.view()->visualRect(f.view()->currentIndex());
    QTest::mousePress(f.view()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(f.view()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(f.opener.opened.size(), 1u);
    QTest::keyClick(f.view(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(f.view(), Qt::Key_F5);
    EXPECT_EQ(f.opener.opened, (std::vector<std::string>{spaced, spaced, f.root + "sub/"}));

    ASSERT_TRUE(f.Select(f.root + "bytes-\xFF\xFE/n.pdf"));
    f.opener.opened.clear();
    QTest::keyClick(f.view(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(f.opener.opened, std::vector<std::string>{f.root + "bytes-\xFF\xFE/n.pdf"});
    const std::string quoted = f.root + "M\xC3\xBCller;, #'\" q.docx";
    ASSERT_TRUE(f.Select(quoted));
    QTest::keyClick(f.view(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(f.opener.opened.back(), quoted);
    EXPECT_TRUE(f.prompter.messages.empty());
}

// Ctrl+O: the folder on the Organize tab, exactly, also when it is not UTF-8;
// a folder outside the root gives a message and no navigation.
TEST(FindTab, NavigateToOrganizerGoesToTheExactFolderBelowTheRoot) {
    FindFixture f;
    f.Search(QString::fromStdString(f.root));
    QSignalSpy navigate(f.tab.get(), &FindTab::navigateRequested);
    ASSERT_TRUE(f.Select(f.root + "sub/ x.pdf"));
    QTest::keyClick(f.view(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(navigate.count(), 1);
    EXPECT_EQ(navigate[0][1].toByteArray().toStdString(), f.root + "sub/");
    ASSERT_TRUE(f.Select(f.root + "bytes-\xFF\xFE/n.pdf"));
    QTest::keyClick(f.view(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(navigate.count(), 2);
    EXPECT_EQ(navigate[1][1].toByteArray().toStdString(), f.root + "bytes-\xFF\xFE/");
    EXPECT_TRUE(f.prompter.messages.empty());

    f.Search("far");
    ASSERT_TRUE(f.Select(f.dir.path() + "/outside/o.pdf"));
    QTest::keyClick(f.view(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(navigate.count(), 2);
    EXPECT_EQ(f.prompter.messages.back(), "The folder " + f.dir.path() + "/outside/ is not below the root folder.");
}

// A vanished document: a message naming it, nothing launched; a desktop that
// refuses to open one: a message.
TEST(FindTab, AVanishedDocumentOrARefusingDesktopIsReported) {
    FindFixture f;
    f.Search(QString::fromStdString(f.root));
    const std::string spaced = f.root + "sub/ x.pdf";
    platform::DeleteFileAt(spaced);
    ASSERT_TRUE(f.Select(spaced));
    QTest::keyClick(f.view(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(f.opener.opened.empty());
    ASSERT_EQ(f.prompter.messages.size(), 1u);
    EXPECT_EQ(f.prompter.messages[0], "The document " + spaced + " no longer exists.");

    f.opener.result = false;
    ASSERT_TRUE(f.Select(f.root + "a.pdf"));
    QTest::keyClick(f.view(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(f.prompter.messages.back(), "Error while trying to open the document.");
}

TEST(FindTab, ResultMenuHoldsTheActionsInOrder) {
    FindFixture f;
    f.Search(QString::fromStdString(f.root));
    const auto actions = f.child<QMenu>("resultMenu")->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), "Open Document (double click)");
    EXPECT_EQ(actions[1]->text(), "Navigate to organizer");
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), "Open location in file manager");
}

TEST(FindTab, CategoryBoxFollowsThePoolAndSearchesWhenChosen) {
    FindFixture f;
    auto* box = f.child<QComboBox>("categoryBox");
    f.tab->setCategories({"Office", "Travel"});
    EXPECT_EQ(box->count(), 2);
    EXPECT_TRUE(f.host.statuses.empty());  // a refill searches nothing
    emit box->activated(0);
    EXPECT_EQ(f.ShownPaths(), std::vector<std::string>{f.root + "a.pdf"});
    // a pool category the index lacks: 0 documents
    emit box->activated(1);
    EXPECT_EQ(f.model()->rowCount(), 0);
    EXPECT_TRUE(f.host.statuses.back().startsWith("0 document(s)"));
    // the pool deleted Travel: the box no longer offers it, and refilling runs nothing
    box->setCurrentIndex(0);
    f.tab->setCategories({"Office"});
    EXPECT_EQ(box->count(), 1);
    EXPECT_EQ(box->currentText(), "Office");
    EXPECT_EQ(f.host.statuses.size(), 2u);
}

TEST(FilterDialog, ClosesOnlyByOkEscOrTheCloseBoxAndFiltersEachTime) {
    FindFixture f;
    f.child<QPushButton>("filterButton")->click();
    FilterDialog* dialog = f.tab->filterDialog();
    ASSERT_TRUE(dialog->isVisible());
    auto* tagEdit = dialog->findChild<QLineEdit*>("tagEdit");
    auto* tagBox = dialog->findChild<QListWidget*>("tagBox");

    // Enter in the tag input adds, split at the separator, trimmed
    tagEdit->setFocus();
    tagEdit->setText(" New York ;Work;");
    QTest::keyClick(tagEdit, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(tagBox->count(), 2);
    EXPECT_EQ(tagBox->item(0)->text(), "New York");
    EXPECT_EQ(tagBox->item(1)->text(), "Work");
    EXPECT_EQ(tagEdit->text(), " New York ;Work;");
    // Enter elsewhere keeps the dialog open
    for (const char* name : {"okButton", "resetButton", "createdFrom", "typeBox0", "tagBox", "andButton"}) {
        auto* w = dialog->findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible()) << name;
    }
    EXPECT_EQ(tagBox->count(), 2);
    // "-" removes the current entry
    tagBox->setCurrentRow(0);
    dialog->findChild<QPushButton*>("removeTagButton")->click();
    ASSERT_EQ(tagBox->count(), 1);

    // Esc filters as OK does: AND Work
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(f.ShownPaths(), std::vector<std::string>{f.root + "a.pdf"});

    // the state carries over; the close box filters too
    f.tab->clearResults();
    f.child<QPushButton>("filterButton")->click();
    EXPECT_EQ(tagBox->count(), 1);
    dialog->close();
    EXPECT_EQ(f.ShownPaths(), std::vector<std::string>{f.root + "a.pdf"});

    // OK: OR with two tags
    f.child<QPushButton>("filterButton")->click();
    dialog->findChild<QRadioButton*>("orButton")->setChecked(true);
    tagEdit->setText("wood");
    dialog->findChild<QPushButton*>("addTagButton")->click();
    dialog->findChild<QPushButton*>("okButton")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(f.ShownPaths(), (std::vector<std::string>{f.root + "a.pdf", f.root + "sub/ x.pdf"}));
}

namespace {

// The filter dialog opened over an index whose one document carries "Work",
// a tag of the category "Private Life" (a name holding the separator ' ').
FilterDialog* OpenFilterDialogWithACategory(FindFixture& f) {
    f.session.setTagSeparator(' ');
    f.catalog.SetCategoryOfTag([](const std::string& tag) { return tag == "Work" ? "Private Life" : ""; });
    f.Add(f.root + "p.odt", "Work");
    f.child<QPushButton>("filterButton")->click();
    return f.tab->filterDialog();
}

}  // namespace

TEST(FilterDialog, ResetClearsThePickersAndChecksButKeepsTheTypedTextAndTheDialog) {
    FindFixture f;
    FilterDialog* dialog = OpenFilterDialogWithACategory(f);
    auto* checks = dialog->findChild<CheckComboBox*>("categoryChecks");
    // a category name holding the separator stays one item
    ASSERT_EQ(checks->count(), 2);
    EXPECT_EQ(checks->itemText(1), "Private Life");
    checks->setItemChecked(1, true);
    auto* picker = dialog->findChild<QDateEdit*>("createdFrom");
    auto* tagEdit = dialog->findChild<QLineEdit*>("tagEdit");
    tagEdit->setText("Work");
    dialog->findChild<QPushButton*>("addTagButton")->click();
    dialog->findChild<QCheckBox*>("typeBox0")->setChecked(false);
    dialog->findChild<QRadioButton*>("orButton")->setChecked(true);
    picker->setDate(QDate(2030, 1, 1));
    FilterChoice c = dialog->choice();
    EXPECT_FALSE(c.LogicAnd);
    EXPECT_EQ(c.Tags, std::vector<std::string>{"Work"});
    EXPECT_EQ(c.Categories, std::vector<std::string>{"Private Life"});
    EXPECT_EQ(c.Types.size(), 9u);
    EXPECT_EQ(c.CreatedFrom, 20300101);

    // Reset: AND, no tags, every type, no dates; the typed text and the dialog stay
    dialog->findChild<QPushButton*>("resetButton")->click();
    EXPECT_TRUE(dialog->isVisible());
    c = dialog->choice();
    EXPECT_TRUE(c.LogicAnd);
    EXPECT_TRUE(c.Tags.empty());
    EXPECT_EQ(c.Types.size(), 10u);
    EXPECT_EQ(c.CreatedFrom, 0);
    EXPECT_EQ(picker->text().trimmed(), "");
    EXPECT_EQ(tagEdit->text(), "Work");
}

// A picker set, then emptied with Delete, no longer limits; the category
// checks are cleared at each opening.
TEST(FilterDialog, APickerEmptiedWithDeleteNoLongerLimits) {
    FindFixture f;
    FilterDialog* dialog = OpenFilterDialogWithACategory(f);
    auto* checks = dialog->findChild<CheckComboBox*>("categoryChecks");
    checks->setItemChecked(1, true);
    auto* picker = dialog->findChild<QDateEdit*>("createdFrom");
    picker->setDate(QDate(2030, 1, 1));
    dialog->close();
    EXPECT_EQ(f.model()->rowCount(), 0);  // every document was created before 2030 (or has no date)
    f.child<QPushButton>("filterButton")->click();
    EXPECT_FALSE(checks->isItemChecked(1));  // cleared at each opening
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Delete);
    EXPECT_EQ(picker->text().trimmed(), "");
    EXPECT_EQ(dialog->choice().CreatedFrom, 0);
    dialog->close();
    // AND without tags removing nothing keeps the grid; the German status is untouched
    EXPECT_EQ(f.model()->rowCount(), 0);
}

TEST(FilterDialog, AnEmptyPickersCalendarOpensOnTodaysMonth) {
    FindFixture f;
    FilterDialog* dialog = OpenFilterDialogWithACategory(f);
    auto* picker = dialog->findChild<QDateEdit*>("createdFrom");
    picker->setDate(QDate(2030, 1, 1));
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Delete);
    ASSERT_EQ(picker->text().trimmed(), "");
    picker->calendarWidget()->setCurrentPage(1999, 5);
    QStyleOptionComboBox arrow;
    arrow.initFrom(picker);
    arrow.editable = true;
    arrow.subControls = QStyle::SC_All;
    const QRect arrowRect =
        picker->style()->subControlRect(QStyle::CC_ComboBox, &arrow, QStyle::SC_ComboBoxArrow, picker);
    QTest::mouseClick(picker, Qt::LeftButton, {}, arrowRect.center());
    if (picker->calendarWidget()->isVisible()) {
        EXPECT_EQ(picker->calendarWidget()->yearShown(), QDate::currentDate().year());
        EXPECT_EQ(picker->calendarWidget()->monthShown(), QDate::currentDate().month());
        picker->calendarWidget()->window()->hide();
    } else {
        ADD_FAILURE() << "the calendar did not open";
    }
    dialog->close();
}

// What the dialog shows, as a user reads it in either language: the date
// area's heading and its labels in words, and a picker without a date empty.
TEST(FilterDialog, TheDateAreaReadsAsWordsAndAnEmptyDateShowsEmpty) {
    const struct {
        const char* language;
        std::vector<QString> shown;
    } cases[] = {
        {"en",
         {"Additional condition:", "Creation date between", "Modification date between", "and", "Creation date until",
          "Modification date until"}},
        {"de",
         {QString::fromUtf8("Zus\xC3\xA4tzliche Bedingung:"), "Erstellt zwischen",
          QString::fromUtf8("Ge\xC3\xA4ndert zwischen"), "und", "Erstellt bis",
          QString::fromUtf8("Ge\xC3\xA4ndert bis")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        InterfaceLanguage language{QString(MORVEL_TRANSLATIONS_DIR)};
        language.apply(c.language);
        FindFixture f;
        f.child<QPushButton>("filterButton")->click();
        FilterDialog* dialog = f.tab->filterDialog();
        ASSERT_TRUE(dialog->isVisible());
        QStringList texts;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
        for (const QWidget* w : dialog->findChildren<QWidget*>()) texts << w->accessibleName();
        for (const QString& expected : c.shown) EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
        for (const QString& text : texts)
            for (const char* misspelt : {"Additonal", "ModeDate", "CreateDate", "NULL"})
                EXPECT_FALSE(text.contains(QLatin1String(misspelt))) << text.toStdString();

        // The four pickers without a date show nothing; a date typed in shows,
        // and Delete takes it away again.
        for (const char* name : {"createdFrom", "createdTo", "modifiedFrom", "modifiedTo"}) {
            auto* picker = dialog->findChild<QDateEdit*>(name);
            ASSERT_NE(picker, nullptr) << name;
            EXPECT_EQ(picker->text().trimmed(), "") << name;
            EXPECT_EQ(picker->findChild<QLineEdit*>()->text().trimmed(), "") << name;
        }
        auto* picker = dialog->findChild<QDateEdit*>("modifiedFrom");
        picker->setFocus();
        QTest::keyClick(picker, Qt::Key_Up);  // the first step away from "no date"
        EXPECT_FALSE(picker->text().trimmed().isEmpty());
        EXPECT_NE(dialog->choice().ModifiedFrom, 0);
        QTest::keyClick(picker, Qt::Key_Delete);
        EXPECT_EQ(picker->text().trimmed(), "");
        EXPECT_EQ(dialog->choice().ModifiedFrom, 0);
        dialog->close();
        language.apply("en");
    }
}

// The press that opens the category list lets go over the list, on the item
// that lies under the pointer: that release checks nothing, with or without
// a pause after the press. Esc closes the list and OK filters with no
// category.
TEST(FilterDialog, OpeningTheCategoryListChecksNothing) {
    for (int pause : {0, 150, 600}) {
        SCOPED_TRACE(pause);
        FilterFixture f;
        ASSERT_EQ(f.checks->count(), 2);
        const QPoint middle = f.checks->rect().center();
        ClickAt(f.checks, middle, pause);
        ASSERT_TRUE(f.list()->isVisible()) << "the list opened";
        // The style lays the open list over the box: the release lands on an item.
        const QPoint under = f.list()->viewport()->mapFromGlobal(f.checks->mapToGlobal(middle));
        EXPECT_TRUE(f.list()->indexAt(under).isValid()) << "the list does not lie under the pointer";
        EXPECT_EQ(f.Checked(), (std::vector<bool>{false, false}));
        QTest::keyClick(f.list(), Qt::Key_Escape);
        EXPECT_FALSE(f.list()->isVisible());
        EXPECT_TRUE(f.dialog->isVisible());
        EXPECT_EQ(f.Checked(), (std::vector<bool>{false, false}));
        f.tab->clearResults();
        f.Click("okButton");
        EXPECT_FALSE(f.dialog->isVisible());
        EXPECT_TRUE(f.dialog->choice().Categories.empty());
        // AND without tags or categories that removes nothing leaves the grid as it was.
        EXPECT_EQ(f.model()->rowCount(), 0);
    }
}

// A click on an item of the open list toggles it, the list staying open;
// Space toggles the current item. A press on one item let go on another
// toggles neither.
TEST(FilterDialog, AClickOnAnItemOfTheOpenCategoryListTogglesIt) {
    FilterFixture f;
    ClickAt(f.checks, f.checks->rect().center(), 0);
    ASSERT_TRUE(f.list()->isVisible());
    QWidget* viewport = f.list()->viewport();
    ClickAt(viewport, f.ItemPoint(1), 150);
    EXPECT_EQ(f.Checked(), (std::vector<bool>{false, true}));
    EXPECT_TRUE(f.list()->isVisible());
    ClickAt(viewport, f.ItemPoint(0), 0);
    EXPECT_EQ(f.Checked(), (std::vector<bool>{true, true}));
    ClickAt(viewport, f.ItemPoint(1), 0);
    EXPECT_EQ(f.Checked(), (std::vector<bool>{true, false}));
    QWidget* popup = viewport->window();
    QTest::mousePress(popup->windowHandle(), Qt::LeftButton, {}, viewport->mapTo(popup, f.ItemPoint(0)));
    QTest::mouseMove(popup->windowHandle(), viewport->mapTo(popup, f.ItemPoint(1)));
    QTest::mouseRelease(popup->windowHandle(), Qt::LeftButton, {}, viewport->mapTo(popup, f.ItemPoint(1)));
    EXPECT_EQ(f.Checked(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(f.list()->isVisible());
    QTest::keyClick(f.list(), Qt::Key_Escape);
    EXPECT_FALSE(f.list()->isVisible());
    // The closed box shows what is checked; OK filters with it.
    f.Click("okButton");
    EXPECT_EQ(f.dialog->choice().Categories, std::vector<std::string>{"Office"});
    EXPECT_EQ(f.ShownPaths(), (std::vector<std::string>{f.root + "a.pdf", f.root + "both.pdf"}));

    // By keyboard: the checks are cleared at the opening; Space opens the
    // list, Down goes to the first item, Space toggles it.
    f.Open();
    EXPECT_EQ(f.Checked(), (std::vector<bool>{false, false}));
    f.checks->setFocus();
    QTest::keyClick(f.checks, Qt::Key_Space);
    ASSERT_TRUE(f.list()->isVisible());
    EXPECT_EQ(f.Checked(), (std::vector<bool>{false, false}));
    QTest::keyClick(f.list(), Qt::Key_Down);
    QTest::keyClick(f.list(), Qt::Key_Down);
    QTest::keyClick(f.list(), Qt::Key_Space);
    EXPECT_EQ(f.Checked(), (std::vector<bool>{false, true}));
    EXPECT_TRUE(f.list()->isVisible());
    QTest::keyClick(f.list(), Qt::Key_Escape);
    EXPECT_FALSE(f.list()->isVisible());
    f.Click("okButton");
    EXPECT_FALSE(f.dialog->isVisible());
    EXPECT_EQ(f.dialog->choice().Categories, std::vector<std::string>{"Private Life"});
    EXPECT_EQ(f.ShownPaths(), (std::vector<std::string>{f.root + "both.pdf", f.root + "home.pdf"}));
}

// "-" takes away the selected entry and nothing else: the entry the list
// makes current when it gains the focus is not selected, and stays.
TEST(FilterDialog, RemoveTakesOnlyTheSelectedEntry) {
    FilterFixture f;
    f.TypeTags("Work;Home;2024");
    ASSERT_EQ(f.Entries(), (QStringList{"Work", "Home", "2024"}));
    auto* box = f.part<QListWidget>("tagBox");
    box->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(box->currentRow(), 0);
    ASSERT_TRUE(box->selectedItems().isEmpty());
    f.Click("removeTagButton");
    EXPECT_EQ(f.Entries(), (QStringList{"Work", "Home", "2024"}));
    // A click selects an entry; "-" takes it away, and a second "-" finds nothing selected.
    ClickAt(box->viewport(), box->visualItemRect(box->item(1)).center(), 0);
    EXPECT_EQ(box->selectedItems().size(), 1);
    f.Click("removeTagButton");
    EXPECT_EQ(f.Entries(), (QStringList{"Work", "2024"}));
    const int selected = int(box->selectedItems().size());
    f.Click("removeTagButton");
    EXPECT_EQ(f.Entries().size(), 2 - selected);
    // By keyboard: the arrows select, Space on "-" takes the selected entry away.
    f.TypeTags("Home");
    box->setFocus(Qt::TabFocusReason);
    box->clearSelection();
    box->setCurrentRow(-1);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    ASSERT_EQ(box->selectedItems().size(), 1);
    const QString chosen = box->selectedItems().front()->text();
    QStringList expected = f.Entries();
    expected.removeOne(chosen);
    auto* remove = f.part<QPushButton>("removeTagButton");
    remove->setFocus(Qt::TabFocusReason);
    QTest::keyClick(remove, Qt::Key_Space);
    EXPECT_EQ(f.Entries(), expected);
}

// Tags typed with each separator in force, added with Enter, filter with AND
// and with OR: the text is cut at the separator in force and at every one
// found before it, so that "Work;Home" asks for both tags whatever the
// separator.
TEST(FilterDialog, TypedTagsFindTheirDocumentsWithEachSeparator) {
    const struct {
        char separator;
        const char* typed;
    } cases[] = {{';', "Work;Home"}, {',', "Work;Home"}, {',', "Work, Home"},
                 {' ', "Work;Home"}, {' ', "Work Home"}, {' ', "Home,Work"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("separator '") + c.separator + "', typed " + c.typed);
        FilterFixture f(c.separator);
        f.TypeTags(QString::fromUtf8(c.typed));
        EXPECT_EQ(f.Entries().size(), 2);
        f.Click("okButton");
        EXPECT_EQ(f.ShownPaths(), std::vector<std::string>{f.root + "both.pdf"});
        f.Open();
        f.Click("orButton");
        f.Click("okButton");
        EXPECT_EQ(f.ShownPaths(),
                  (std::vector<std::string>{f.root + "a.pdf", f.root + "both.pdf", f.root + "home.pdf"}));
    }
}
