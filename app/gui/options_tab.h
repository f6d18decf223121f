#pragma once
// The Options tab: each control stores its key in the settings the moment it
// changes (a document rule through the session's setter), so the next
// operation obeys it (the theme only at the next start). The tab also switches the interface language and
// changes the tag separator, after which it asks the window to rebuild the
// index.

#include <QWidget>
#include <string>

#include "app/core/document_opener.h"
#include "app/core/main_state.h"
#include "app/core/prompter.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;

namespace app {

class InterfaceLanguage;
class RunHost;
class Session;

struct OptionsTabSettings {
    // Folder of morvel_<code>.qm; empty: the program's own "translations".
    QString translationsDir;
    // The two links; empty hides a link.
    std::string feedbackMail;
    std::string website;
    // The build's configured addresses.
    static OptionsTabSettings configured();
};

class OptionsTab : public QWidget {
    Q_OBJECT

public:
    // The separator buttons are disabled while `host` runs long work.
    OptionsTab(Session& session, RunHost& host, Prompter& prompter, DocumentOpener& opener,
               OptionsTabSettings settings = OptionsTabSettings::configured(), QWidget* parent = nullptr);
    ~OptionsTab() override;

    // Start-up: applies the stored language (and its locale) and sets every
    // control from its key. A box that comes up checked stores "1" again;
    // the theme is stored as shown (0, 1, or -1 for neither).
    void loadSettings();
    // Applies `code` as ChangeLanguage does, without storing it.
    void applyLanguage(const QString& code);

    InterfaceLanguage& language() { return *language_; }

    QCheckBox* confirmDeleteBox = nullptr;
    QCheckBox* includeSubfoldersBox = nullptr;
    QCheckBox* changeModifyDateBox = nullptr;
    QCheckBox* backupBox = nullptr;
    QSpinBox* backupCount = nullptr;
    QLabel* backupCountLabel = nullptr;
    QCheckBox* xmlPriorityBox = nullptr;
    QGroupBox* separatorFrame = nullptr;
    QButtonGroup* separatorGroup = nullptr;  // ids 0 ",", 1 ";", 2 " "
    QGroupBox* themeFrame = nullptr;
    QButtonGroup* themeGroup = nullptr;  // ids 0 Light, 1 Dark
    QComboBox* languageBox = nullptr;    // entry 0 German, 1 English
    QLabel* feedbackLink = nullptr;
    QLabel* websiteLink = nullptr;

signals:
    // The interface language is now `code` (the window sets the program's
    // own texts of other tabs, e.g. the result grid's titles).
    void languageChanged(const QString& code);
    // The separator changed: the index needs a rebuild. The user was asked
    // already, so askFirst is false.
    void rebuildRequested(bool askFirst);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The constructor's steps: each group of controls with its commands.
    void buildWidgets();
    void buildBoxes(QVBoxLayout* layout);
    void connectBoxes();
    void buildChoices(QVBoxLayout* layout);
    void buildLanguageRow(QVBoxLayout* layout);
    void buildLinks(QVBoxLayout* layout);
    void retranslate();
    void setLanguageBoxTexts();
    void checkSeparatorButton(int id);
    void changeSeparator(int id);
    void changeTheme(int id);
    void changeLanguage(int entry);
    void openLink(const std::string& address);

    Session& session_;
    Prompter& prompter_;
    DocumentOpener& opener_;
    OptionsTabSettings settings_;
    InterfaceLanguage* language_ = nullptr;
};

}  // namespace app
