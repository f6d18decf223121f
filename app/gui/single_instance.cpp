/*
 * Decides at start-up whether this start may use the data folder. A start may go on at once unless
 * the lock is held by another process. In that case the interface language stored in that folder's
 * config.ini is applied, the "already running" error is shown in it, and English is applied again
 * before returning false.
 */
#include "app/gui/single_instance.h"

#include <QCoreApplication>

#include "app/core/session.h"
#include "app/gui/interface_language.h"
#include "app/gui/qstring_bytes.h"
#include "platform/file_ops.h"
#include "platform/ini_file.h"
#include "platform/settings_keys.h"

namespace app {

QString AlreadyRunningText(pid_t holder, const std::string& appDataDir) {
    const QString folder = DisplayPath(appDataDir);
    // A positive holder process id is named in the message; zero or a negative value gives the
    // text without it.
    if (holder > 0)
        return QCoreApplication::translate("app::SingleInstance",
                                           "Morvel is already running (process %1) with its data in %2. Please use "
                                           "the window that is open; this start ends.")
            .arg(QString::number(holder), folder);
    return QCoreApplication::translate("app::SingleInstance",
                                       "Morvel is already running with its data in %1. Please use the window that "
                                       "is open; this start ends.")
        .arg(folder);
}

bool ClaimDataFolder(const platform::InstanceLock& lock, const std::string& appDataDir, Prompter& prompter,
                     const QString& translationsDir) {
    // Every lock state other than HeldElsewhere lets the start go on.
    if (lock.state() != platform::InstanceLock::State::HeldElsewhere) return true;
    // The language the running Morvel stored, read as the session reads
    // config.ini; nothing is written.
    std::string code(platform::settings::kLanguage.def);
    // Any failure to load or read config.ini keeps the setting's default language code.
    try {
        platform::IniFile ini;
        LoadSettingsFile(platform::IncludeTrailingPathDelimiter(appDataDir) + "config.ini", ini);
        code = ini.Read(platform::settings::kLanguage);
    } catch (...) {
        // English, then.
    }
    InterfaceLanguage language(translationsDir);
    language.apply(TextOf(code));
    prompter.ShowError(BytesOf(AlreadyRunningText(lock.holder(), appDataDir)));
    // The language set for the message is undone, so the start ends with English applied.
    language.apply(QStringLiteral("en"));
    return false;
}

}  // namespace app
