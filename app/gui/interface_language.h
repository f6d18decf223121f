#pragma once
// The interface language: Morvel's own catalogue (translations/morvel_<code>.qm
// in the program's own folder) and Qt's (qtbase_<code>.qm, for the buttons of
// message boxes and dialogs), installed application-wide, and the default
// locale for numbers and dates. Installing or removing a catalogue makes Qt
// post a LanguageChange to every widget, whose changeEvent retranslates it.

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <optional>
#include <string>

namespace app {

class InterfaceLanguage : public QObject {
    Q_OBJECT

public:
    // `translationsDir` empty: "translations" in the program's own folder
    // (platform::ProgramDataDir: beside it in a build, share/morvel/ installed).
    explicit InterfaceLanguage(QString translationsDir = {}, QObject* parent = nullptr);
    ~InterfaceLanguage() override;

    // Applies `code` ("de", "en" or another): "en" and a code without a
    // readable catalogue leave the English texts. Sets the default locale
    // (LocaleOf). True when the texts are in that language.
    bool apply(const QString& code);

    const QString& translationsDir() const { return dir_; }
    static QString defaultTranslationsDir();
    // de_DE for "de"; en_US for "en" and every other code.
    static QLocale localeOf(const QString& code);

private:
    void removeCatalogues();

    QString dir_;
    QTranslator* own_ = nullptr;
    QTranslator* qt_ = nullptr;
};

// The decimal point of the numbers the program writes into its status texts
// in the language `code`: the one of InterfaceLanguage::localeOf(code).
char DecimalPointOf(const std::string& code);

// The texts the program sets itself per language (not from a catalogue):
// the language box's prompt and entries, and the first three titles of the
// Find tab's result grid. Nothing for a language other than "de" and "en".
struct LanguageBoxTexts {
    QString prompt, german, english;
};
std::optional<LanguageBoxTexts> LanguageBoxTextsFor(const QString& code);
std::optional<QStringList> ResultGridTitlesFor(const QString& code);

}  // namespace app
