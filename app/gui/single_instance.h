#pragma once
// One Morvel per data folder, decided at program start before anything reads
// or writes there: the data folder's lock (platform::InstanceLock) is taken,
// and a second start says, in the interface language stored in the data
// folder, that Morvel is already running, and ends.

#include <QString>
#include <string>

#include "app/core/prompter.h"
#include "platform/instance_lock.h"

namespace app {

// True when this start may go on: it holds the lock, or no lock can be had
// there (then a start cannot be told from another; the data folder's own
// problems are reported by the window). False after the message that Morvel
// is already running with `appDataDir`.
bool ClaimDataFolder(const platform::InstanceLock& lock, const std::string& appDataDir, Prompter& prompter,
                     const QString& translationsDir = {});

// The message of a second start, in the current language.
QString AlreadyRunningText(pid_t holder, const std::string& appDataDir);

}  // namespace app
