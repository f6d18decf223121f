/*
 * Builds the Options tab and makes each control store its choice as soon as it changes. The check
 * boxes and the older-copies spin box write to the ini file or to the session's setters. The
 * separator, theme and language controls call their change methods, each run inside Guarded with
 * the prompter. The constructor builds every widget before retranslate fills in their texts.
 * loadSettings later sets each control from stored values, and that writes them back through the
 * same signals. Switching the language goes through InterfaceLanguage, whose LanguageChange event
 * reaches changeEvent and runs retranslate again.
 */
#include "app/gui/options_tab.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/core/document_rules.h"
#include "app/core/session.h"
#include "app/gui/build_addresses.h"
#include "app/gui/interface_language.h"
#include "app/gui/qstring_bytes.h"
#include "app/gui/run_host.h"
#include "app/gui/slot_guard.h"
#include "platform/ini_file.h"
#include "platform/settings_keys.h"

namespace app {

namespace keys = platform::settings;

// The empty translations folder selects the default one; the two addresses come from build
// constants.
OptionsTabSettings OptionsTabSettings::configured() { return {QString(), build::kFeedbackMail, build::kWebsite}; }

// language_ must exist before retranslate asks for the current language's box texts. retranslate
// must follow buildWidgets because it sets the text of every control. The separator buttons exist
// only after buildChoices, so they are registered with the host last.
OptionsTab::OptionsTab(Session& session, RunHost& host, Prompter& prompter, DocumentOpener& opener,
                       OptionsTabSettings settings, QWidget* parent)
        : QWidget(parent), session_(session), prompter_(prompter), opener_(opener), settings_(std::move(settings)) {
    language_ = new InterfaceLanguage(settings_.translationsDir, this);
    buildWidgets();
    retranslate();
    for (QAbstractButton* button : separatorGroup->buttons()) host.registerChangingCommand(button);
}

OptionsTab::~OptionsTab() = default;

// connectBoxes needs the pointers that buildBoxes creates. The order in which rows are added is
// their top-to-bottom order, and the final stretch keeps them packed at the top.
void OptionsTab::buildWidgets() {
    auto* layout = new QVBoxLayout(this);
    buildBoxes(layout);
    connectBoxes();
    buildChoices(layout);
    buildLanguageRow(layout);
    buildLinks(layout);
    layout->addStretch(1);
}

// The check boxes and the number of older copies beside the backup box.
void OptionsTab::buildBoxes(QVBoxLayout* layout) {
    confirmDeleteBox = new QCheckBox(this);
    includeSubfoldersBox = new QCheckBox(this);
    changeModifyDateBox = new QCheckBox(this);
    backupBox = new QCheckBox(this);
    backupCount = new QSpinBox(this);
    // Zero to five older copies.
    backupCount->setRange(0, 5);
    // The spin box and its label stay hidden until the backup box is checked. If loadSettings
    // finds the stored flag false, setChecked changes nothing, no toggled fires, and both stay
    // hidden.
    backupCount->setVisible(false);
    backupCountLabel = new QLabel(this);
    // The label's mnemonic moves the focus to the spin box.
    backupCountLabel->setBuddy(backupCount);
    backupCountLabel->setVisible(false);
    xmlPriorityBox = new QCheckBox(this);

    layout->addWidget(confirmDeleteBox);
    layout->addWidget(includeSubfoldersBox);
    layout->addWidget(changeModifyDateBox);
    auto* backupRow = new QHBoxLayout;
    backupRow->addWidget(backupBox);
    backupRow->addSpacing(12);
    backupRow->addWidget(backupCountLabel);
    backupRow->addWidget(backupCount);
    backupRow->addStretch(1);
    layout->addLayout(backupRow);
    layout->addWidget(xmlPriorityBox);
}

void OptionsTab::connectBoxes() {
    // Each box stores its choice at once.
    const auto store = [this](QCheckBox* box, auto set) {
        // toggled fires for programmatic setChecked as well as clicks, so loadSettings writing a
        // checked box also stores it again.
        connect(box, &QCheckBox::toggled, this, [this, set](bool on) { Guarded(prompter_, [&] { set(on); }); });
    };
    store(confirmDeleteBox, [this](bool on) { session_.ini().Write(keys::kConfirmDeleteTag, on); });
    store(includeSubfoldersBox, [this](bool on) { session_.setIncludeSubfolders(on); });
    store(changeModifyDateBox, [this](bool on) { session_.setChangeModifyDate(on); });
    store(backupBox, [this](bool on) { session_.setBackupCopies(on); });
    store(xmlPriorityBox, [this](bool on) { session_.setXmlPriority(on); });
    // The count and its label follow the backup box's state directly, without going through
    // Guarded.
    connect(backupBox, &QCheckBox::toggled, backupCount, &QWidget::setVisible);
    connect(backupBox, &QCheckBox::toggled, backupCountLabel, &QWidget::setVisible);
    // valueChanged also fires when loadSettings sets a value that differs from the current one,
    // which stores that value again.
    connect(backupCount, &QSpinBox::valueChanged, this,
            [this](int n) { Guarded(prompter_, [&] { session_.setOlderCopies(n); }); });
}

// The separator and the theme: a framed row of radio buttons each.
void OptionsTab::buildChoices(QVBoxLayout* layout) {
    // A framed row of radio buttons with ids 0..count-1, one checked at most.
    const auto radioGroup = [this, layout](QGroupBox*& frame, QButtonGroup*& group, int count) {
        frame = new QGroupBox(this);
        group = new QButtonGroup(this);
        // An exclusive group still starts with no button checked; only after one is checked can
        // none of them be unchecked by a click.
        group->setExclusive(true);
        auto* row = new QHBoxLayout(frame);
        for (int id = 0; id < count; ++id) {
            auto* button = new QRadioButton(frame);
            // These ids are what idClicked reports and what button(id) looks up in retranslate,
            // loadSettings and checkSeparatorButton.
            group->addButton(button, id);
            row->addWidget(button);
        }
        row->addStretch(1);
        layout->addWidget(frame);
    };
    // Three separator buttons. Their ids are turned into characters by SeparatorOfStoredValue and
    // back by SeparatorIndexOf.
    radioGroup(separatorFrame, separatorGroup, 3);
    // Only a click by the user asks; a button checked by the program does not.
    connect(separatorGroup, &QButtonGroup::idClicked, this,
            [this](int id) { Guarded(prompter_, [&] { changeSeparator(id); }); });
    // Two theme buttons. A click stores the id at once.
    radioGroup(themeFrame, themeGroup, 2);
    connect(themeGroup, &QButtonGroup::idClicked, this,
            [this](int id) { Guarded(prompter_, [&] { changeTheme(id); }); });
}

void OptionsTab::buildLanguageRow(QVBoxLayout* layout) {
    languageBox = new QComboBox(this);
    languageBox->setEditable(false);
    languageBox->addItems({QStringLiteral("German"), QStringLiteral("English")});
    // No entry is selected, so the placeholder prompt shows.
    languageBox->setCurrentIndex(-1);
    languageBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated fires only on a choice by the user, including re-choosing the shown entry, which
    // applies and stores the language again.
    connect(languageBox, &QComboBox::activated, this,
            [this](int entry) { Guarded(prompter_, [&] { changeLanguage(entry); }); });
    auto* languageRow = new QHBoxLayout;
    languageRow->addWidget(languageBox);
    languageRow->addStretch(1);
    layout->addLayout(languageRow);
}

// The feedback and web-site links; one without an address is hidden.
void OptionsTab::buildLinks(QVBoxLayout* layout) {
    const auto makeLink = [this](const std::string& address) {
        auto* link = new QLabel(this);
        link->setTextFormat(Qt::RichText);
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        link->setFocusPolicy(Qt::StrongFocus);
        // The anchor's href is only "#". The real address is captured in the lambda, and Qt must
        // not try to open the href itself.
        link->setOpenExternalLinks(false);
        // An empty address hides the link, but it still gets its texts in retranslate.
        link->setVisible(!address.empty());
        connect(link, &QLabel::linkActivated, this,
                [this, address] { Guarded(prompter_, [&] { openLink(address); }); });
        return link;
    };
    // The mailto prefix is added only to a non-empty address, so a missing mail address stays
    // empty and its link stays hidden.
    feedbackLink = makeLink(settings_.feedbackMail.empty() ? std::string() : "mailto:" + settings_.feedbackMail);
    websiteLink = makeLink(settings_.website);
    layout->addWidget(feedbackLink);
    layout->addWidget(websiteLink);
}

void OptionsTab::retranslate() {
    confirmDeleteBox->setText(tr("Prompt for confirmation before deleting "));
    includeSubfoldersBox->setText(tr("Include subdirectories when building index"));
    changeModifyDateBox->setText(
        tr("Change \"ModifyDate\" to current date when updating metadata (does not apply to music and picture files)"));
    backupBox->setText(tr("Backups to hidden folder '.backup': "));
    backupCountLabel->setText(tr("Older copies kept:"));
    backupCount->setAccessibleName(tr("Older copies kept"));
    xmlPriorityBox->setText(tr("Prioritize XML tags in PDF (if exist)"));
    separatorFrame->setTitle(tr("Tag separator"));
    separatorGroup->button(0)->setText(tr("comma (,)"));
    separatorGroup->button(1)->setText(tr("semicolon (;)"));
    separatorGroup->button(2)->setText(tr("space ( )"));
    themeFrame->setTitle(tr("Theme (restart this app to take effect)"));
    themeGroup->button(0)->setText(tr("Light"));
    themeGroup->button(1)->setText(tr("Dark"));
    languageBox->setAccessibleName(tr("Interface language"));
    languageBox->view()->setAccessibleName(tr("Languages"));
    // The texts are HTML-escaped because the labels use rich text.
    const QString link = QStringLiteral("<a href=\"#\">%1</a>");
    feedbackLink->setText(link.arg(tr("Send feedback").toHtmlEscaped()));
    feedbackLink->setAccessibleName(tr("Send feedback"));
    websiteLink->setText(link.arg(tr("Morvel on the web").toHtmlEscaped()));
    websiteLink->setAccessibleName(tr("Morvel on the web"));
    // This comes last so the box's entries and prompt also follow the new language.
    setLanguageBoxTexts();
}

void OptionsTab::setLanguageBoxTexts() {
    // The texts depend on the code stored in the session state. If there are no texts for that
    // code, the entries keep their previous wording.
    const auto texts = LanguageBoxTextsFor(TextOf(session_.state().CurrentLanguage));
    if (!texts) return;
    languageBox->setItemText(0, texts->german);
    languageBox->setItemText(1, texts->english);
    languageBox->setPlaceholderText(texts->prompt);
    // setItemText does not select anything. Resetting to -1 makes the box show the prompt again,
    // even after a choice.
    languageBox->setCurrentIndex(-1);
}

void OptionsTab::loadSettings() {
    const platform::IniFile& ini = session_.ini();
    // The language is applied first, so the controls set below get their wording in the stored
    // language.
    applyLanguage(TextOf(ini.Read(keys::kLanguage)));

    const DocumentRules& rules = session_.rules();
    // Only this flag is read straight from the ini file; the others come from the session's
    // document rules.
    confirmDeleteBox->setChecked(ini.Read(keys::kConfirmDeleteTag));
    includeSubfoldersBox->setChecked(rules.includeSubfolders);
    changeModifyDateBox->setChecked(rules.write.ChangeModifyDate);
    backupBox->setChecked(rules.backup.makeCopy);
    xmlPriorityBox->setChecked(rules.read.XmlPrio);
    // Setting the button from code raises no idClicked, so no confirmation and no rebuild follow.
    checkSeparatorButton(SeparatorIndexOf(session_.tagSeparator()));

    // A stored value of 0 or 1 checks that button. Any other value finds no button and leaves both
    // unchecked, so checkedId is -1 and changeTheme stores -1. For example, a stored 7 becomes -1.
    const int32_t theme = ini.Read(keys::kTheme);
    if (QAbstractButton* item = themeGroup->button(theme)) item->setChecked(true);
    changeTheme(themeGroup->checkedId());

    backupCount->setValue(rules.backup.olderCopies);
}

void OptionsTab::applyLanguage(const QString& code) {
    // The code goes into the session state before apply, because setLanguageBoxTexts reads it from
    // there.
    session_.state().CurrentLanguage = BytesOf(code);
    language_->apply(code);
    // The catalogues post their LanguageChange; the texts the program sets
    // itself are set now and again after the retranslation.
    setLanguageBoxTexts();
    emit languageChanged(code);
}

void OptionsTab::checkSeparatorButton(int id) {
    // A button for a known id is checked from code, which raises no click.
    if (QAbstractButton* button = separatorGroup->button(id)) {
        button->setChecked(true);  // no click: nothing is asked
        return;
    }
    // An exclusive group will not let its checked button be unchecked. Exclusivity is switched off
    // while all buttons are cleared, for an id with no button.
    separatorGroup->setExclusive(false);
    for (QAbstractButton* b : separatorGroup->buttons()) b->setChecked(false);
    separatorGroup->setExclusive(true);
}

void OptionsTab::changeSeparator(int id) {
    // A zero character means the id names no separator, so nothing happens.
    const char chosen = SeparatorOfStoredValue(id);
    if (!chosen) return;
    if (prompter_.Confirm(BytesOf(tr("This will (re)build a search index for the current root directory and "
                                     "subdirectories. Depending on the number of files, it might take a while. "
                                     "Continue?")))) {
        // The user has already confirmed, so rebuildRequested carries false and the window does
        // not ask again.
        session_.setTagSeparator(chosen);
        emit rebuildRequested(false);
        return;
    }
    // Declined: the button of the separator in force again.
    checkSeparatorButton(SeparatorIndexOf(session_.tagSeparator()));
}

// Only the stored value changes; the current look stays as it is.
void OptionsTab::changeTheme(int id) { session_.ini().Write(keys::kTheme, id); }

void OptionsTab::changeLanguage(int entry) {
    // Entry 0 is German ("de") and entry 1 is English ("en"). Any other entry returns before
    // anything is stored.
    if (entry == 0)
        applyLanguage(QStringLiteral("de"));
    else if (entry == 1)
        applyLanguage(QStringLiteral("en"));
    else
        return;
    // This stores what applyLanguage has just put into the session state.
    session_.ini().Write(keys::kLanguage, session_.state().CurrentLanguage);
}

void OptionsTab::openLink(const std::string& address) {
    // Nothing happens for an empty address. If the opener reports failure, a message names the
    // address.
    if (!address.empty() && !opener_.OpenAddress(address))
        prompter_.ShowMessage(BytesOf(tr("The address %1 could not be opened.").arg(TextOf(address))));
}

void OptionsTab::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The catalogues post LanguageChange after they switch, so every text is set again here.
    if (event->type() == QEvent::LanguageChange) retranslate();
}

}  // namespace app
