/*
 * Tests the options tab: settings are loaded into its check boxes, radio groups and spin box, each
 * change is stored in the ini at once, a new tag separator is confirmed before a rebuild, and
 * links and accessible names are checked. Harness builds the tab on SessionHarness's session,
 * host, prompter and opener, and counts rebuildRequested signals. raw() reads the stored text of a
 * key, or "<absent>". Several tests then run core operations (tag update, catalog build) with
 * session.rules() to show that the stored options take effect, and PdfInfo reads fields through
 * pdfinfo.
 */
#include "app/gui/options_tab.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include "app/core/catalog_rebuild.h"
#include "app/core/metadata_io.h"
#include "app/core/tag_pipeline.h"
#include "app/index/catalog.h"
#include "app/tests/session_harness.h"
#include "formats/tag_list.h"
#include "platform/ini_file.h"
#include "testing/temp_dir.h"

using namespace app;
using testing_support::TempDir;
namespace keys = platform::settings;

namespace {

struct Harness : SessionHarness {
    int rebuilds = 0;
    OptionsTab tab;
    // By default, the feedback and website addresses are empty, which hides both links.
    explicit Harness(OptionsTabSettings settings = {QString(MORVEL_TRANSLATIONS_DIR), {}, {}})
            : tab(session, host, prompter, opener, settings) {
        QObject::connect(&tab, &OptionsTab::rebuildRequested, [this](bool askFirst) {
            EXPECT_FALSE(askFirst);  // the tab has asked already
            ++rebuilds;
        });
    }
    // "<absent>" tells a key that was never written apart from one stored as empty.
    std::string raw(keys::Key k) { return ini.Stored(k).value_or("<absent>"); }
};

// Finds "field:" in pdfinfo's output and returns the rest of that line after the padding spaces,
// or empty if the label is missing.
std::string PdfInfo(const std::string& file, const std::string& field) {
    const auto r = testing_support::RunCommand("pdfinfo '" + file + "' 2>/dev/null");
    const size_t at = r.output.find(field + ":");
    if (at == std::string::npos) return {};
    size_t b = r.output.find_first_not_of(' ', at + field.size() + 1);
    return r.output.substr(b, r.output.find('\n', b) - b);
}

const std::string kPdfData = std::string(MORVEL_SOURCE_DIR) + "/formats/tests/data/pdf";

}  // namespace

// On a first start, exactly these six keys are written. Separator and Backups stay unwritten, and
// the separator group still shows id 1.
TEST(OptionsTab, FirstStartStoresExactlyTheCheckedBoxesAndTheTheme) {
    Harness h;
    h.tab.loadSettings();
    EXPECT_TRUE(h.tab.confirmDeleteBox->isChecked());
    EXPECT_TRUE(h.tab.includeSubfoldersBox->isChecked());
    EXPECT_TRUE(h.tab.changeModifyDateBox->isChecked());
    // Backups are on, as the backup routine makes them when nothing is stored.
    EXPECT_TRUE(h.tab.backupBox->isChecked());
    EXPECT_FALSE(h.tab.backupCount->isHidden());
    EXPECT_FALSE(h.tab.backupCountLabel->isHidden());
    EXPECT_EQ(h.tab.backupCountLabel->buddy(), h.tab.backupCount);
    EXPECT_TRUE(h.tab.xmlPriorityBox->isChecked());
    // Separator id 1 is ';' (the one in force while nothing is stored), id 0 is ',' and id 2 is a
    // space.
    EXPECT_EQ(h.tab.separatorGroup->checkedId(), 1);
    EXPECT_EQ(h.tab.themeGroup->checkedId(), 0);  // Light, as the start-up chose
    EXPECT_EQ(h.ini.ToText(),
              "[Prompts]\nConfirm_Delete_tag=1\nInclude_subs=1\nChangeModifyDate=1\nBackup=1\nXML_Prio=1\n"
              "Theme=0\n");
    EXPECT_TRUE(h.prompter.questions.empty());
    EXPECT_EQ(h.rebuilds, 0);
}

TEST(OptionsTab, StoredValuesComeBackWithoutQuestions) {
    Harness h;
    h.StartWith("[Prompts]\nConfirm_Delete_tag=0\nBackup=1\nBackups=3\nSeparator=2\nTheme=1\nXML_Prio=0\n");
    h.tab.loadSettings();
    EXPECT_FALSE(h.tab.confirmDeleteBox->isChecked());
    EXPECT_TRUE(h.tab.backupBox->isChecked());
    EXPECT_FALSE(h.tab.backupCount->isHidden());
    EXPECT_EQ(h.tab.backupCount->value(), 3);
    EXPECT_FALSE(h.tab.xmlPriorityBox->isChecked());
    EXPECT_EQ(h.tab.separatorGroup->checkedId(), 2);
    // A stored Separator=2 gives the catalog a space separator.
    EXPECT_EQ(h.catalog.TagSeparator(), ' ');
    EXPECT_EQ(h.tab.themeGroup->checkedId(), 1);
    EXPECT_TRUE(h.prompter.questions.empty());
    EXPECT_EQ(h.rebuilds, 0);
}

// A stored theme of 5 or -1 checks no button and writes "-1" back. Clicking a button then stores
// that button's id.
TEST(OptionsTab, ThemeOutsideTheItemsSelectsNeitherAndStoresMinusOne) {
    for (const char* stored : {"5", "-1"}) {
        Harness h;
        h.StartWith(std::string("[Prompts]\nTheme=") + stored + "\n");
        h.tab.loadSettings();
        EXPECT_EQ(h.tab.themeGroup->checkedId(), -1);
        EXPECT_EQ(h.raw(keys::kTheme), "-1");
        h.tab.themeGroup->button(1)->click();
        EXPECT_EQ(h.raw(keys::kTheme), "1");
        h.tab.themeGroup->button(0)->click();
        EXPECT_EQ(h.raw(keys::kTheme), "0");
    }
}

TEST(OptionsTab, EachBoxStoresAtOnce) {
    Harness h;
    h.tab.loadSettings();
    const std::pair<QCheckBox*, keys::Key> boxes[] = {{h.tab.confirmDeleteBox, keys::kConfirmDeleteTag},
                                                      {h.tab.includeSubfoldersBox, keys::kIncludeSubs},
                                                      {h.tab.changeModifyDateBox, keys::kChangeModifyDate},
                                                      {h.tab.backupBox, keys::kBackup},
                                                      {h.tab.xmlPriorityBox, keys::kXmlPrio}};
    for (const auto& [box, key] : boxes) {
        SCOPED_TRACE(std::string(key.name));
        const bool was = box->isChecked();
        box->click();
        // Each click stores the box's new state as "1" or "0" right away.
        EXPECT_EQ(h.raw(key), was ? "0" : "1");
        box->click();
        EXPECT_EQ(h.raw(key), was ? "1" : "0");
    }
    h.tab.backupBox->setChecked(true);
    EXPECT_FALSE(h.tab.backupCount->isHidden());
    h.tab.backupCount->setValue(4);
    EXPECT_EQ(h.raw(keys::kBackups), "4");
    h.tab.backupCount->setValue(9);
    // The spin box clamps 9 to its maximum, and the clamped 5 is what gets stored.
    EXPECT_EQ(h.raw(keys::kBackups), "5");
    h.tab.backupBox->setChecked(false);
    EXPECT_TRUE(h.tab.backupCount->isHidden());
}

TEST(OptionsTab, TheNextOperationObeysTheBoxes) {
    TempDir dir;
    const std::string pdf = testing_support::CopyFixture(kPdfData, "classic.pdf", dir);
    Harness h;
    h.tab.loadSettings();
    const std::string modDate = PdfInfo(pdf, "ModDate");
    ASSERT_FALSE(modDate.empty());

    h.tab.changeModifyDateBox->click();  // off
    // An odd number of clicks leaves the box off, so "0" is stored.
    h.tab.backupBox->click();            // off, then on, then off: stored "0"
    h.tab.backupBox->click();
    h.tab.backupBox->click();
    ASSERT_EQ(h.raw(keys::kBackup), "0");
    // The Yes answer lets the separator change go ahead.
    h.prompter.answers = {true};
    h.tab.separatorGroup->button(0)->click();  // comma, Yes
    ASSERT_EQ(h.catalog.TagSeparator(), ',');

    const TagUpdateResult r = UpdateTagsOfSelectedFiles({pdf}, {{}, {"alpha", "zeta"}}, h.catalog, h.session.rules());
    ASSERT_EQ(r.errors, 0);
    // The old text is read at its own separator; what is written is joined by ",".
    EXPECT_EQ(PdfInfo(pdf, "Keywords"), "alpha,beta gamma,zeta");
    // With the modify-date box off, ModDate is unchanged, and with backups off no backup folder
    // appears.
    EXPECT_EQ(PdfInfo(pdf, "ModDate"), modDate);
    EXPECT_FALSE(platform::PathExists(dir.file(".backup")));

    h.tab.changeModifyDateBox->click();  // on again: the date moves
    h.tab.backupBox->click();
    ASSERT_EQ(UpdateTagsOfSelectedFiles({pdf}, {{}, {"delta"}}, h.catalog, h.session.rules()).errors, 0);
    EXPECT_NE(PdfInfo(pdf, "ModDate"), modDate);
    EXPECT_TRUE(platform::PathExists(dir.file(".backup")));
}

TEST(OptionsTab, IncludeSubfoldersOffIndexesTheTopLevelOnly) {
    TempDir dir;
    testing_support::CopyFixture(kPdfData, "classic.pdf", dir, "top.pdf");
    platform::ForceDirectories(dir.file("sub"));
    testing_support::CopyFixture(kPdfData, "classic.pdf", dir, "sub/deep.pdf");
    Harness h;
    h.tab.loadSettings();
    EXPECT_EQ(BuildCatalog(h.catalog, dir.path(), h.session.rules()).Count, 2);
    h.tab.includeSubfoldersBox->click();
    // With the box cleared, only top.pdf is counted; sub/deep.pdf is skipped.
    EXPECT_EQ(BuildCatalog(h.catalog, dir.path(), h.session.rules()).Count, 1);
}

TEST(OptionsTab, SeparatorYesStoresAndRebuilds) {
    Harness h;
    h.tab.loadSettings();
    h.prompter.answers = {true};
    // Yes stores "0", passes ',' to both the catalog and the read rules, and requests one rebuild.
    h.tab.separatorGroup->button(0)->click();
    ASSERT_EQ(h.prompter.questions.size(), 1u);
    EXPECT_EQ(h.prompter.questions[0],
              "This will (re)build a search index for the current root directory and subdirectories. Depending on "
              "the number of files, it might take a while. Continue?");
    EXPECT_EQ(h.raw(keys::kSeparator), "0");
    EXPECT_EQ(h.catalog.TagSeparator(), ',');
    EXPECT_EQ(h.session.rules().read.Separator, ',');  // what the readers are given
    EXPECT_EQ(h.rebuilds, 1);
    EXPECT_EQ(h.tab.separatorGroup->checkedId(), 0);
}

TEST(OptionsTab, SeparatorNoRestoresTheStoredButtonWithoutASecondQuestion) {
    Harness h;
    h.tab.loadSettings();
    h.prompter.answers = {false};
    // After No, the group goes back to button 1. Moving it back does not ask a second question,
    // and nothing is stored.
    h.tab.separatorGroup->button(2)->click();
    EXPECT_EQ(h.prompter.questions.size(), 1u);
    EXPECT_EQ(h.rebuilds, 0);
    EXPECT_EQ(h.tab.separatorGroup->checkedId(), 1);
    EXPECT_EQ(h.catalog.TagSeparator(), ';');
    EXPECT_EQ(h.raw(keys::kSeparator), "<absent>");
}

TEST(OptionsTab, SeparatorNoWithAStoredValueOutOfRangeShowsTheOneInForce) {
    Harness h;
    // A stored 7 is out of range, so the tab shows button 1 (';', the separator in force). After
    // No, the 7 stays stored.
    h.StartWith("[Prompts]\nSeparator=7\n");
    h.tab.loadSettings();
    EXPECT_EQ(h.tab.separatorGroup->checkedId(), 1);
    h.prompter.answers = {false};
    h.tab.separatorGroup->button(0)->click();
    EXPECT_EQ(h.tab.separatorGroup->checkedId(), 1);
    EXPECT_EQ(h.catalog.TagSeparator(), ';');
    EXPECT_EQ(h.raw(keys::kSeparator), "7");
    EXPECT_EQ(h.rebuilds, 0);
}

TEST(OptionsTab, SeparatorButtonsAreChangingCommands) {
    Harness h;
    FakeRunHost& host = h.host;
    // The three separator buttons are the only widgets registered with the host.
    ASSERT_EQ(host.widgets.size(), 3u);
    for (int id = 0; id < 3; ++id)
        EXPECT_NE(std::find(host.widgets.begin(), host.widgets.end(), h.tab.separatorGroup->button(id)),
                  host.widgets.end());
}

TEST(OptionsTab, LinksOpenTheirAddressesAndHideWhenEmpty) {
    {
        Harness h;
        EXPECT_TRUE(h.tab.feedbackLink->isHidden());
        EXPECT_TRUE(h.tab.websiteLink->isHidden());
    }
    Harness h({QString(MORVEL_TRANSLATIONS_DIR), "feedback@example.org", "https://example.org/morvel"});
    EXPECT_FALSE(h.tab.feedbackLink->isHidden());
    // The "#" sent with the signal plays no part. The feedback link opens its address with a
    // mailto: prefix, and the website link opens its address unchanged.
    emit h.tab.feedbackLink->linkActivated("#");
    emit h.tab.websiteLink->linkActivated("#");
    EXPECT_EQ(h.opener.opened, (std::vector<std::string>{"mailto:feedback@example.org", "https://example.org/morvel"}));
    // When the opener fails, the user gets a message naming the address.
    h.opener.result = false;
    emit h.tab.websiteLink->linkActivated("#");
    EXPECT_EQ(h.prompter.messages,
              std::vector<std::string>{"The address https://example.org/morvel could not be opened."});
}

TEST(OptionsTab, EveryControlHasANameForAssistiveTechnology) {
    Harness h({QString(MORVEL_TRANSLATIONS_DIR), "a@b.c", "https://x.y"});
    h.tab.loadSettings();
    for (QWidget* w : h.tab.findChildren<QWidget*>()) {
        // The tab's own controls, not the inner parts of a spin or combo box.
        const bool own = w->parentWidget() == &h.tab || qobject_cast<QGroupBox*>(w->parentWidget());
        // Widgets that take no focus, and group boxes themselves, are skipped. For a button, its
        // text counts toward the name.
        if (!own || w->focusPolicy() == Qt::NoFocus || qobject_cast<QGroupBox*>(w)) continue;
        QString name = w->accessibleName();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) name += b->text();
        EXPECT_FALSE(name.trimmed().isEmpty()) << w->metaObject()->className();
    }
}
