/*
 * Installs the translation catalogues for the interface language, and maps language codes to
 * locales and to the few texts the program sets itself. apply sets the default locale first, then
 * removes the catalogues installed before. For a code other than "en" it then loads the program's
 * own catalogue from dir_ and, only when that worked, Qt's base catalogue from Qt's translations
 * path. The object owns both QTranslator pointers: it uninstalls and deletes them on each apply
 * and in the destructor, so at most one pair is installed at a time.
 */
#include "app/gui/interface_language.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <memory>

#include "app/gui/qstring_bytes.h"
#include "platform/desktop_folders.h"

namespace app {

// defaultTranslationsDir always ends in "translations", so dir_ is never empty after construction.
InterfaceLanguage::InterfaceLanguage(QString translationsDir, QObject* parent)
        : QObject(parent), dir_(translationsDir.isEmpty() ? defaultTranslationsDir() : std::move(translationsDir)) {}

InterfaceLanguage::~InterfaceLanguage() { removeCatalogues(); }

QString InterfaceLanguage::defaultTranslationsDir() {
    // Beside the program in a build, in share/morvel/ when installed.
    return DisplayPath(platform::ProgramDataDir()) + QStringLiteral("translations");
}

// Any code but "de" gets en_US, including "" and "fr".
QLocale InterfaceLanguage::localeOf(const QString& code) {
    if (code == QLatin1String("de")) return QLocale(QLocale::German, QLocale::Germany);
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

// Each translator is uninstalled before it is deleted, so the application never holds a deleted
// one. The pointers are reset, so a second call does nothing.
void InterfaceLanguage::removeCatalogues() {
    for (QTranslator** t : {&own_, &qt_}) {
        if (*t) {
            QCoreApplication::removeTranslator(*t);
            delete *t;
            *t = nullptr;
        }
    }
}

bool InterfaceLanguage::apply(const QString& code) {
    // The locale is set even when apply later returns false. For example, "de" without a readable
    // catalogue gives the de_DE locale but English texts, and the result is false.
    QLocale::setDefault(localeOf(code));
    removeCatalogues();
    if (code == QLatin1String("en")) return true;
    // Only plain language codes name a file: nothing else reaches the path.
    for (QChar c : code)
        if (!(c >= QLatin1Char('a') && c <= QLatin1Char('z'))) return false;
    // "de_DE" already fails in the loop on '_'. "" passes the loop and fails here, as does a code
    // of nine letters.
    if (code.isEmpty() || code.size() > 8) return false;

    auto own = std::make_unique<QTranslator>();
    // A catalogue that loads but holds no messages counts as missing. On return the unique_ptr
    // deletes it, and nothing stays installed.
    if (!own->load(QStringLiteral("morvel_") + code, dir_) || own->isEmpty()) return false;
    own_ = own.release();
    QCoreApplication::installTranslator(own_);
    auto qt = std::make_unique<QTranslator>();
    // Qt's catalogue is optional: without it the result is still true, with only the program's
    // texts translated.
    if (qt->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qt_ = qt.release();
        QCoreApplication::installTranslator(qt_);
    }
    return true;
}

char DecimalPointOf(const std::string& code) {
    const QString point = InterfaceLanguage::localeOf(TextOf(code)).decimalPoint();
    // For example, "de" gives ',' and every other code '.'.
    return point.isEmpty() ? '.' : point.at(0).toLatin1();
}

std::optional<LanguageBoxTexts> LanguageBoxTextsFor(const QString& code) {
    if (code == QLatin1String("de"))
        return LanguageBoxTexts{QStringLiteral("Sprache ändern"), QStringLiteral("Deutsch"),
                                QStringLiteral("Englisch")};
    if (code == QLatin1String("en"))
        return LanguageBoxTexts{QStringLiteral("Toggle language"), QStringLiteral("German"), QStringLiteral("English")};
    return std::nullopt;
}

std::optional<QStringList> ResultGridTitlesFor(const QString& code) {
    if (code == QLatin1String("de"))
        return QStringList{QStringLiteral("Dateiname"), QStringLiteral("Ablageort"), QStringLiteral("Kategorien")};
    if (code == QLatin1String("en"))
        return QStringList{QStringLiteral("Filename"), QStringLiteral("Location"), QStringLiteral("Categories")};
    return std::nullopt;
}

}  // namespace app
