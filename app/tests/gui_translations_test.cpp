// The German catalogue: complete for every text of the window code, applied
// at once to every widget, and gone again on the switch back to English.

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include <map>
#include <set>

#include "app/core/write_outcome_text.h"
#include "app/gui/about_tab.h"
#include "app/gui/core_text.h"
#include "app/gui/interface_language.h"
#include "app/gui/options_tab.h"
#include "app/index/catalog.h"
#include "app/tests/session_harness.h"
#include "platform/ini_file.h"
#include "testing/temp_dir.h"

using namespace app;
using testing_support::TempDir;

namespace {

// Every text a user can see or hear of the widgets below `root`.
std::map<std::string, QString> VisibleTexts(QWidget* root) {
    // Keys are the class name plus a counter in findChildren order, so the same widget tree gives
    // the same keys in both languages and the maps can be compared key by key.
    std::map<std::string, QString> texts;
    int n = 0;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const std::string id = std::string(w->metaObject()->className()) + "#" + std::to_string(n++);
        // Recorded only when set, so widgets without a name add no empty entries.
        if (!w->accessibleName().isEmpty()) texts[id + ".accessibleName"] = w->accessibleName();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) texts[id + ".text"] = b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) texts[id + ".title"] = g->title();
        if (auto* l = qobject_cast<QLabel*>(w))
            texts[id + ".label"] = QTextDocumentFragment::fromHtml(l->text()).toPlainText();
        if (auto* t = qobject_cast<QTextBrowser*>(w)) texts[id + ".document"] = t->toPlainText();
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            // The placeholder is stored even when empty; the comparison loop skips empty texts.
            texts[id + ".placeholder"] = c->placeholderText();
            for (int i = 0; i < c->count(); ++i) texts[id + ".item" + std::to_string(i)] = c->itemText(i);
        }
    }
    return texts;
}

// The placeholders of a text ("%1", "%s", "%n"...), sorted: a translation
// may put %1 and %2 in another order, while the "%s" are all alike.
QStringList Placeholders(const QString& text) {
    QStringList found;
    // Matches %1, %L1 and the like, %s and %n.
    static const QRegularExpression placeholder("%(?:L?\\d+|s|n)");
    for (auto it = placeholder.globalMatch(text); it.hasNext();) found << it.next().captured();
    // Sorting makes "%2 of %1" and "%1 of %2" compare equal.
    found.sort();
    return found;
}

// An options tab and an about tab under one root widget, built on the session harness; every code
// OptionsTab reports through languageChanged is kept in languages.
struct Window : SessionHarness {
    QWidget root;
    OptionsTab* options;
    AboutTab* about;
    QStringList languages;
    Window() {
        options =
            new OptionsTab(session, host, prompter, opener,
                           {QString(MORVEL_TRANSLATIONS_DIR), "feedback@example.org", "https://example.org"}, &root);
        about = new AboutTab(&root);
        auto* layout = new QVBoxLayout(&root);
        layout->addWidget(options);
        layout->addWidget(about);
        QObject::connect(options, &OptionsTab::languageChanged, [this](const QString& c) { languages << c; });
    }
    // Switches back to English so a later test does not start in German.
    ~Window() { options->applyLanguage("en"); }
    void choose(int entry) {
        // Emitting activated acts like a pick by the user; processing events lets any queued
        // update of the texts land before the test reads them.
        emit options->languageBox->activated(entry);
        QApplication::processEvents();
    }
};

}  // namespace

TEST(Translations, GermanReplacesEveryTextAndEnglishComesBack) {
    Window w;
    w.options->loadSettings();
    QApplication::processEvents();
    const auto english = VisibleTexts(&w.root);
    EXPECT_EQ(w.options->languageBox->placeholderText(), "Toggle language");
    // No entry is selected; the box shows only its placeholder.
    EXPECT_EQ(w.options->languageBox->currentIndex(), -1);
    EXPECT_FALSE(w.options->languageBox->isEditable());

    // In English, entry 0 chooses German: after the switch item 0 reads "Deutsch".
    w.choose(0);
    EXPECT_EQ(w.state.CurrentLanguage, "de");
    EXPECT_EQ(w.ini.Stored(platform::settings::kLanguage), "de");
    // The "en" comes from loadSettings, the "de" from the choice.
    EXPECT_EQ(w.languages, (QStringList{"en", "de"}));
    const auto german = VisibleTexts(&w.root);
    // Same widgets, same keys: a switch adds or drops no widget.
    ASSERT_EQ(german.size(), english.size());
    // Words that are the same in both languages.
    const QStringList same = {"OK", "Tags", "Morvel"};
    for (const auto& [key, text] : english) {
        // Texts that are empty or identical in both languages are not expected to change.
        if (text.isEmpty() || same.contains(text)) continue;
        EXPECT_NE(german.at(key), text) << key << ": still English";
    }
    // The texts the program sets itself.
    EXPECT_EQ(w.options->languageBox->placeholderText(), QString::fromUtf8("Sprache \xC3\xA4ndern"));
    EXPECT_EQ(w.options->languageBox->currentIndex(), -1);
    EXPECT_EQ(w.options->languageBox->itemText(0), "Deutsch");
    EXPECT_EQ(w.options->languageBox->itemText(1), "Englisch");
    EXPECT_EQ(*ResultGridTitlesFor("de"), (QStringList{"Dateiname", "Ablageort", "Kategorien"}));
    EXPECT_EQ(w.options->separatorGroup->button(0)->text(), "Komma (,)");
    EXPECT_EQ(w.options->themeGroup->button(1)->text(), "Dunkel");
    // Switching language must not reset the theme choice, which is still id 0.
    EXPECT_EQ(w.options->themeGroup->checkedId(), 0);  // the check stays across the switch
    // Numbers, the About text and Qt's own buttons.
    EXPECT_EQ(QLocale().toString(0.012, 'f', 3), "0,012");
    EXPECT_NE(w.about->html().find("&Auml;nderungen"), std::string::npos);
    // The standard buttons are translated by Qt's own catalogue, not by the program's.
    QMessageBox box(QMessageBox::Question, "Morvel", "?", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // remove('&') strips the mnemonic marker before comparing.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), "Ja");
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), "Nein");
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove('&'), "Abbrechen");

    w.choose(1);
    EXPECT_EQ(w.state.CurrentLanguage, "en");
    EXPECT_EQ(w.ini.Stored(platform::settings::kLanguage), "en");
    // Every text is back exactly as it was in English.
    EXPECT_EQ(VisibleTexts(&w.root), english);
    EXPECT_EQ(QLocale().toString(0.012, 'f', 3), "0.012");
    EXPECT_EQ(w.languages, (QStringList{"en", "de", "en"}));
}

TEST(Translations, StoredLanguageAppliesAtStart) {
    Window w;
    w.ini.Parse("[Prompts]\nLanguage=de\n");
    w.options->loadSettings();
    QApplication::processEvents();
    EXPECT_EQ(w.options->confirmDeleteBox->text(), QString::fromUtf8("Vor dem L\xC3\xB6schen nachfragen "));
    EXPECT_EQ(w.options->languageBox->itemText(0), "Deutsch");
    // Only "de" is reported: loading a stored German emits no "en" first.
    EXPECT_EQ(w.languages, QStringList{"de"});
    // Loading stores no language: only a choice of the user does.
    EXPECT_EQ(w.ini.ToText().find("Language=de"), w.ini.ToText().find("Language"));
}

TEST(Translations, UnknownLanguageOrBrokenCatalogueKeepsEnglish) {
    {
        Window w;
        w.ini.Parse("[Prompts]\nLanguage=fr\n");
        w.options->loadSettings();
        QApplication::processEvents();
        // An unknown code leaves the texts and the locale English, while CurrentLanguage still
        // holds "fr".
        EXPECT_EQ(w.options->confirmDeleteBox->text(), "Prompt for confirmation before deleting ");
        EXPECT_EQ(w.options->languageBox->placeholderText(), "Toggle language");
        EXPECT_EQ(QLocale().name(), "en_US");
        EXPECT_EQ(w.state.CurrentLanguage, "fr");
    }
    TempDir dir;
    // A file under the catalogue's name whose content is not a catalogue.
    testing_support::WriteText(dir.file("morvel_de.qm"), "not a catalogue");
    InterfaceLanguage damaged(QString::fromStdString(dir.path()));
    EXPECT_FALSE(damaged.apply("de"));
    EXPECT_EQ(QLocale().name(), "de_DE");  // the locale follows the code all the same
    // A folder that does not exist.
    InterfaceLanguage missing(QString::fromStdString(dir.file("nowhere")));
    EXPECT_FALSE(missing.apply("de"));
    InterfaceLanguage traversal(QString(MORVEL_TRANSLATIONS_DIR));
    // A code with a path in it is refused.
    EXPECT_FALSE(traversal.apply("../de"));
    QApplication::processEvents();
    // The source text comes back, so none of the failed applies left a translator installed.
    EXPECT_EQ(QApplication::translate("app::OptionsTab", "Light"), "Light");
    // Puts the locale, which the damaged apply moved to de_DE, back to English.
    InterfaceLanguage(QString(MORVEL_TRANSLATIONS_DIR)).apply("en");
}

TEST(Translations, EveryTextOfTheWindowCodeHasAFinishedGermanTranslation) {
    // lupdate over the window code and the core's message templates into a
    // copy of the catalogue, as the build runs it: a text added to app/
    // without its German translation shows up as unfinished.
    TempDir dir;
    const QString ts = QString::fromStdString(dir.file("morvel_de.ts"));
    // lupdate rewrites its .ts file, so it works on a copy in the temporary folder.
    ASSERT_TRUE(QFile::copy(MORVEL_TS_FILE, ts));
    // Gives the owner write access to the copy, whatever permissions the source file had.
    QFile::setPermissions(ts, QFile::ReadOwner | QFile::WriteOwner);
    const QString appDir = MORVEL_APP_DIR;
    QStringList arguments = {"-I", QString(MORVEL_SOURCE_DIR)};
    // The extra options arrive as one space-separated string; empty pieces are dropped.
    arguments << QString(MORVEL_LUPDATE_OPTIONS).split(' ', Qt::SkipEmptyParts);
    arguments << appDir + "/gui" << appDir + "/core" << appDir + "/main.cpp"
              << "-ts" << ts;
    QProcess lupdate;
    // stdout and stderr in one channel, so a failed run's output appears in the assertion message.
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(MORVEL_LUPDATE, arguments);
    // Up to two minutes for lupdate to finish.
    ASSERT_TRUE(lupdate.waitForFinished(120000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();

    QFile file(ts);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString context, source;
    QStringList unfinished, changedPlaceholders;
    int messages = 0;
    std::map<QString, int> messagesOfContext;
    while (!xml.atEnd()) {
        // Only start elements matter; a name element sets the context for the messages that follow
        // it.
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"name")
            context = xml.readElementText();
        else if (xml.name() == u"source")
            source = xml.readElementText();
        else if (xml.name() == u"translation") {
            const QString type = xml.attributes().value("type").toString();
            const QString text = xml.readElementText();
            // Texts no longer in the code are not counted.
            if (type == "vanished" || type == "obsolete") continue;
            ++messages;
            ++messagesOfContext[context];
            // Marked unfinished, or translated only with blanks.
            if (type == "unfinished" || text.trimmed().isEmpty())
                unfinished << context + ": " + source;
            else if (Placeholders(text) != Placeholders(source))
                changedPlaceholders << context + ": " + source + " -> " + text;
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // A floor showing that lupdate and the parse found the window's texts at all.
    EXPECT_GT(messages, 40);
    // The core's templates are collected too: one for every failed write.
    EXPECT_GT(messagesOfContext[kWriteOutcomeContext], int(platform::FileFailure::Other));
    EXPECT_TRUE(unfinished.isEmpty()) << "Without a German translation (add it in app/translations/morvel_de.ts):\n"
                                      << unfinished.join("\n").toStdString();
    EXPECT_TRUE(changedPlaceholders.isEmpty()) << "German with other placeholders than the English:\n"
                                               << changedPlaceholders.join("\n").toStdString();
}

TEST(Translations, EveryFailedWriteIsReportedInGermanWithItsPlaceholdersKept) {
    // Each failure's message, for a write, a write whose backup copy failed, a
    // rename and a move; with a folder named, and for a failure the system
    // said nothing about: a template the core does not mark for the
    // catalogue, or one without German, stays English here.
    std::vector<platform::FileOutcome> outcomes;
    // Every failure from ReadOnly to Other, each pushed twice: once as it is and once with a
    // folder named.
    for (int f = int(platform::FileFailure::ReadOnly); f <= int(platform::FileFailure::Other); ++f) {
        outcomes.push_back(
            platform::FileOutcome::Failed(platform::FileFailure(f), "/docs/a.pdf", "Input/output error"));
        outcomes.push_back(outcomes.back());
        outcomes.back().folder = "/docs";
    }
    // Last, a failure with no system text, the one the German expectation below reads back.
    outcomes.push_back(platform::FileOutcome::Failed(platform::FileFailure::Other, "/docs/a.pdf"));
    const struct {
        FileAction action;
        bool backupCopy;
        const char* germanStart;
    } actions[] = {
        {FileAction::Write, false, "\xE2\x80\x9E%s\xE2\x80\x9C konnte nicht geschrieben werden"},
        {FileAction::Write, true, "\xE2\x80\x9E%s\xE2\x80\x9C "},
        {FileAction::Rename, false, "\xE2\x80\x9E%s\xE2\x80\x9C konnte nicht umbenannt werden"},
        {FileAction::Move, false, "\xE2\x80\x9E%s\xE2\x80\x9C konnte nicht verschoben werden"},
    };

    InterfaceLanguage language{QString(MORVEL_TRANSLATIONS_DIR)};
    ASSERT_TRUE(language.apply("de"));
    std::set<QString> english, german;
    for (const auto& a : actions) {
        for (platform::FileOutcome outcome : outcomes) {
            outcome.backupCopy = a.backupCopy;
            const QString source = FailureTemplate(outcome, a.action);
            // Same template as source, passed through the core's translation.
            const QString translated = QString::fromStdString(TranslateCoreText(FailureTemplate(outcome, a.action)));
            SCOPED_TRACE(source.toStdString());
            EXPECT_NE(translated.toStdString(), source.toStdString());
            EXPECT_TRUE(translated.startsWith(QString::fromUtf8(a.germanStart))) << translated.toStdString();
            // Counting %s and all % signs checks that German keeps every placeholder of the
            // English.
            EXPECT_EQ(translated.count("%s"), source.count("%s"));
            EXPECT_EQ(translated.count('%'), source.count('%'));
            english.insert(source);
            german.insert(translated);
        }
    }
    EXPECT_EQ(german.size(), english.size());  // no two messages read alike
    // Of a write, every failure it can meet reads differently.
    std::set<std::string> ofAWrite;
    for (const platform::FileOutcome& outcome : outcomes) {
        // Exists and BadName are left out, as are the copies with a folder.
        if (outcome.cause != platform::FileFailure::Exists && outcome.cause != platform::FileFailure::BadName &&
            outcome.folder.empty()) {
            // insert reports false for a template already seen, that is, two failures of a write
            // reading alike.
            EXPECT_TRUE(ofAWrite.insert(WriteOutcomeTemplate(outcome)).second) << WriteOutcomeTemplate(outcome);
        }
    }
    EXPECT_EQ(FailureText(outcomes.back(), FileAction::Write, TranslateCoreText),
              "\xE2\x80\x9E/docs/a.pdf\xE2\x80\x9C konnte nicht geschrieben werden: Der Grund ist unbekannt.");
    // Each failure holds two slots; the +1 picks the copy of ReadOnlyFolder with the folder set.
    platform::FileOutcome readOnlyFolder = outcomes[2 * (int(platform::FileFailure::ReadOnlyFolder) - 1) + 1];
    EXPECT_EQ(
        FailureText(readOnlyFolder, FileAction::Move, TranslateCoreText),
        "\xE2\x80\x9E/docs/a.pdf\xE2\x80\x9C konnte nicht verschoben werden: Der Ordner \xE2\x80\x9E/docs\xE2\x80\x9C "
        "ist schreibgesch\xC3\xBCtzt.");
    // Removes the German catalogue again for the tests that follow.
    language.apply("en");
}
