#pragma once
// Folders that the desktop and the installation decide: the user's home and
// documents folders, and the folder of the program's own files (its
// catalogues and "Example.dat"). Every folder returned ends in '/'.

#include <string>
#include <string_view>

namespace platform {

// $HOME, else the home folder of the password database; "/" when neither names one.
std::string HomeFolder();

// The documents folder that a user-dirs.dirs text (the desktop's list of the
// user's folders) names in XDG_DOCUMENTS_DIR: "$HOME/..." or an absolute
// path. Empty when the text names none or the entry is malformed.
std::string DocumentsFolderOfUserDirs(std::string_view userDirs, const std::string& home);

// The desktop's documents folder ($XDG_CONFIG_HOME/user-dirs.dirs, else
// ~/.config/user-dirs.dirs) when it exists; otherwise the home folder.
std::string UserDocumentsFolder();

// Where the program's own files lie: the executable's folder when they are
// there (a build tree), otherwise <prefix>/share/morvel/ beside the
// <prefix>/bin/ of an installed program. The executable's folder when
// neither holds them.
std::string ProgramDataDir();
// The same for a given executable folder (ending in '/').
std::string ProgramDataDirFor(const std::string& executableDir);

}  // namespace platform
