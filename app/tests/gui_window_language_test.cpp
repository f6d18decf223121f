// The language switch of the whole program: after German is chosen on the
// Options tab no English text is left in any window (main window with its
// four tabs and menus, filter dialog, metadata window, Qt's own buttons of
// the prompts), the program's own texts follow, numbers use the German
// format, and the switch back restores every text. The choice is saved at
// close. Also: the settings a first start leaves in config.ini.

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QTreeWidget>

#include <map>

#include "app/gui/about_tab.h"
#include "app/gui/filter_dialog.h"
#include "app/gui/find_tab.h"
#include "app/gui/interface_language.h"
#include "app/gui/metadata_editor.h"
#include "app/gui/options_tab.h"
#include "app/gui/qt_prompter.h"
#include "app/gui/result_model.h"
#include "app/tests/gui_window_fixture.h"
#include "platform/ini_file.h"
#include "platform/settings_keys.h"

using namespace app;
using app::testing::Pump;
using app::testing::WindowFixture;
namespace settings = platform::settings;

namespace {

using Texts = std::map<std::string, QString>;

QString Plain(const QString& richOrPlain) { return QTextDocumentFragment::fromHtml(richOrPlain).toPlainText(); }

// Where an object is: its class, name and place among its parent's
// children of that class, for each level up to `top`.
std::string PlaceOf(const QObject* object, const QObject* top) {
    std::string place;
    for (const QObject* o = object; o && o != top; o = o->parent()) {
        int same = 0;
        if (o->parent())
            for (const QObject* sibling : o->parent()->children()) {
                if (sibling == o) break;
                if (sibling->metaObject() == o->metaObject()) ++same;
            }
        place = std::string(o->metaObject()->className()) + "[" + o->objectName().toStdString() + "]#" +
                std::to_string(same) + "/" + place;
    }
    return place;
}

// Every text a user can see or hear of `window` and of every widget and
// action below it, hidden dialogs and menus included, keyed by where it is.
Texts TextsOf(QWidget* window) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // widgets whose deletion is pending
    Texts texts;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        const std::string id = PlaceOf(w, window) + ".";
        const auto put = [&](const std::string& what, const QString& text) {
            if (!text.isEmpty()) texts[id + what] = text;
        };
        if (w->isWindow()) put("windowTitle", w->windowTitle());
        put("accessibleName", w->accessibleName());
        put("toolTip", w->toolTip());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) put("text", b->text());
        if (auto* g = qobject_cast<QGroupBox*>(w)) put("title", g->title());
        if (auto* l = qobject_cast<QLabel*>(w)) put("label", Plain(l->text()));
        if (auto* e = qobject_cast<QLineEdit*>(w)) put("placeholder", e->placeholderText());
        if (auto* t = qobject_cast<QTextBrowser*>(w)) put("document", t->toPlainText());
        if (auto* m = qobject_cast<QMenu*>(w)) put("menuTitle", m->title());
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            put("placeholder", c->placeholderText());
            // The Find tab's categories are the pool's names, not texts of the program.
            if (c->objectName() != QLatin1String("categoryBox"))
                for (int i = 0; i < c->count(); ++i) put("item" + std::to_string(i), c->itemText(i));
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i) put("tab" + std::to_string(i), tabs->tabText(i));
        if (auto* tree = qobject_cast<QTreeWidget*>(w); tree && !tree->isHeaderHidden())
            for (int i = 0; i < tree->columnCount(); ++i)
                put("column" + std::to_string(i), tree->headerItem()->text(i));
        if (auto* table = qobject_cast<QTableView*>(w);
            table && table->model() && !table->horizontalHeader()->isHidden())
            for (int i = 0; i < table->model()->columnCount(); ++i)
                put("column" + std::to_string(i), table->model()->headerData(i, Qt::Horizontal).toString());
    }
    for (QAction* action : window->findChildren<QAction*>())
        if (!action->isSeparator() && !action->text().isEmpty()) texts[PlaceOf(action, window)] = action->text();
    return texts;
}

// Texts that are the same in both languages: names, words German shares, signs.
bool SameInBothLanguages(const QString& text) {
    static const QStringList same = {
        "OK",    "Tags",   "Tags:",     "Morvel",  "PDF", "Filter", "…", "+", "-", "NULL", "Morvel Version 1.0.1",
        "April", "August", "September", "November"};
    if (same.contains(text)) return true;
    if (QRegularExpression("^[0-9]+$").match(text).hasMatch()) return true;  // a year of the calendar
    // The filter's document types ("DOCX", "MP3"...).
    return QRegularExpression("^[A-Z][A-Z0-9]{2,3}$").match(text).hasMatch();
}

// The texts of the metadata window's keys for a PDF, read while it is open.
QStringList MetadataKeys(MetadataEditor& editor) {
    QStringList keys;
    QTimer::singleShot(0, &editor, [&] {
        for (int i = 0; i < editor.table()->rowCount(); ++i) keys << editor.table()->item(i, 0)->text();
        editor.accept();
    });
    formats::Info info;
    info.FileType = formats::ftPdf;
    editor.editMetaData(info);
    return keys;
}

// The buttons of the program's real Yes/No question, answered No.
QStringList QuestionButtons(QtPrompter& prompter) {
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        for (QAbstractButton* b : box->buttons()) buttons << b->text().remove('&');
        box->button(QMessageBox::No)->click();
    });
    EXPECT_FALSE(prompter.Confirm("?"));
    buttons.sort();
    return buttons;
}

// Leaves the program in English whatever a test did.
struct EnglishAfterwards {
    ~EnglishAfterwards() {
        InterfaceLanguage(QString(MORVEL_TRANSLATIONS_DIR)).apply("en");
        QCoreApplication::processEvents();
    }
};

}  // namespace

namespace {

// A main window in English over a root holding report.pdf, on its Options
// tab, with the English texts it showed first.
struct LanguageWindow {
    EnglishAfterwards englishAfterwards;
    WindowFixture f;
    MainWindow& w = Open(f);
    OptionsTab& options = *w.optionsTab();
    FindTab& find = *w.findTab();
    QtPrompter prompter{&w};
    Texts english;
    QStringList englishKeys;

    LanguageWindow() {
        w.tabs()->setCurrentIndex(2);  // a change of tab empties the status text
        Pump();
        english = TextsOf(&w);
        englishKeys = MetadataKeys(*w.organizeTab()->metadataEditor());
    }
    static MainWindow& Open(WindowFixture& f) {
        f.Settings();
        f.Put("report.pdf");
        return f.Open();
    }
    // Picks an item of the Options tab's language box: 0 German, 1 English.
    void Choose(int language) {
        emit options.languageBox->activated(language);
        Pump();
    }
    // Indexes report.pdf and searches for it on the Find tab.
    void SearchForTheReport() {
        formats::Info info;
        info.Keywords = "alpha";
        w.session().catalog().AddFileToCatalog(f.root + "report.pdf", info);
        find.findChild<QLineEdit*>("searchEdit")->setText("report");
        find.search();
    }
};

}  // namespace

// After German is chosen, no English text is left in any window, the
// metadata window's keys and Qt's own buttons of the prompts included.
TEST(WindowLanguage, GermanReachesEveryWindow) {
    LanguageWindow l;
    ASSERT_EQ(l.englishKeys.size(), 8);
    EXPECT_EQ(QuestionButtons(l.prompter), (QStringList{"No", "Yes"}));
    EXPECT_GT(l.english.size(), 100u);

    l.Choose(0);
    EXPECT_EQ(l.w.session().state().CurrentLanguage, "de");
    const Texts german = TextsOf(&l.w);
    QStringList stillEnglish;
    for (const auto& [where, text] : l.english) {
        const auto found = german.find(where);
        if (found == german.end())
            stillEnglish << QString::fromStdString(where) + ": " + text + " (gone)";
        else if (found->second == text && !SameInBothLanguages(text))
            stillEnglish << QString::fromStdString(where) + ": " + text;
    }
    EXPECT_EQ(german.size(), l.english.size());
    EXPECT_TRUE(stillEnglish.isEmpty()) << stillEnglish.join("\n").toStdString();
    const QStringList germanKeys = MetadataKeys(*l.w.organizeTab()->metadataEditor());
    ASSERT_EQ(germanKeys.size(), l.englishKeys.size());
    for (int i = 0; i < germanKeys.size(); ++i)
        EXPECT_TRUE(germanKeys[i] != l.englishKeys[i] || l.englishKeys[i] == "Tags") << l.englishKeys[i].toStdString();
    EXPECT_EQ(QuestionButtons(l.prompter), (QStringList{"Ja", "Nein"}));
}

// In German the texts the program sets itself follow, numbers and the date
// pickers take the German form, and a search reports its seconds with the
// German decimal comma.
TEST(WindowLanguage, GermanReachesTheProgramsOwnTextsNumbersAndDates) {
    LanguageWindow l;
    OptionsTab& options = l.options;
    l.Choose(0);
    EXPECT_EQ(l.w.tabs()->tabText(0), "Organisieren");
    EXPECT_EQ(options.languageBox->placeholderText(), QString::fromUtf8("Sprache \xC3\xA4ndern"));
    EXPECT_EQ(options.languageBox->itemText(0), "Deutsch");
    EXPECT_EQ(options.languageBox->itemText(1), "Englisch");
    QStringList titles;
    for (int i = 0; i < 3; ++i) titles << l.find.resultModel()->headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"Dateiname", "Ablageort", "Kategorien"}));
    EXPECT_EQ(options.separatorGroup->button(0)->text(), "Komma (,)");
    EXPECT_EQ(options.separatorGroup->button(1)->text(), "Semikolon (;)");
    EXPECT_EQ(options.separatorGroup->button(2)->text(), "Leerzeichen ( )");
    EXPECT_EQ(options.themeGroup->button(0)->text(), "Hell");
    EXPECT_EQ(options.themeGroup->button(1)->text(), "Dunkel");
    EXPECT_NE(l.w.findChild<AboutTab*>()->html().find("&Auml;nderungen"), std::string::npos);
    // Numbers and the date pickers.
    EXPECT_EQ(QLocale().toString(0.012, 'f', 3), "0,012");
    for (QDateEdit* picker : l.find.filterDialog()->findChildren<QDateEdit*>())
        EXPECT_EQ(picker->locale().language(), QLocale::German) << picker->objectName().toStdString();
    l.SearchForTheReport();
    EXPECT_TRUE(QRegularExpression(R"(^1 Dokument\(e\) in \d+,\d+ Sekunden gefunden\.$)")
                    .match(l.f.Status().c_str())
                    .hasMatch())
        << l.f.Status();
}

// The switch back to English, after a search in German, restores every text,
// the metadata window's keys, numbers and the date pickers.
TEST(WindowLanguage, EnglishComesBackWhole) {
    LanguageWindow l;
    l.Choose(0);
    l.SearchForTheReport();

    l.Choose(1);
    l.w.tabs()->setCurrentIndex(3);
    l.w.tabs()->setCurrentIndex(2);
    l.find.clearResults();
    Pump();
    EXPECT_EQ(l.w.session().state().CurrentLanguage, "en");
    const Texts back = TextsOf(&l.w);
    for (const auto& [where, text] : l.english) EXPECT_EQ(back.at(where), text) << where;
    EXPECT_EQ(back.size(), l.english.size());
    EXPECT_EQ(MetadataKeys(*l.w.organizeTab()->metadataEditor()), l.englishKeys);
    EXPECT_EQ(QLocale().toString(0.012, 'f', 3), "0.012");
    for (QDateEdit* picker : l.find.filterDialog()->findChildren<QDateEdit*>())
        EXPECT_EQ(picker->locale().language(), QLocale::English);
}

// German chosen again after English, then close: the choice is saved.
TEST(WindowLanguage, TheChosenLanguageIsSavedAtClose) {
    LanguageWindow l;
    l.Choose(0);
    l.Choose(1);
    l.Choose(0);
    l.f.Close();
    EXPECT_EQ(platform::IniFile(l.f.data + "config.ini").Stored(settings::kLanguage), "de");
}

TEST(WindowLanguage, AStoredGermanStartsTheWholeWindowInGerman) {
    EnglishAfterwards english_;
    WindowFixture f;
    f.Settings("[Prompts]\nLanguage=de\n");
    MainWindow& w = f.Open();
    Pump();
    EXPECT_EQ(w.tabs()->tabText(1), "Suchen");
    EXPECT_EQ(w.findTab()->resultModel()->headerData(0, Qt::Horizontal).toString(), "Dateiname");
    EXPECT_EQ(w.optionsTab()->languageBox->itemText(0), "Deutsch");
    EXPECT_EQ(QLocale().decimalPoint(), ",");
    f.Close();
}
