// The one rule for where the settings file and the skins are:
//
//   beside the executable, when a file can be made in that folder (a portable copy, a build
//   tree, a run folder): the settings file's temporary is created there and removed again, as
//   the save would; otherwise the user's settings folder for quenbrel, by the system's
//   convention: ${XDG_CONFIG_HOME:-$HOME/.config}/quenbrel/ on POSIX, %APPDATA%\quenbrel\ on
//   Windows, which is made when the settings are first written there. An installed copy
//   (/usr/bin, C:\Program Files) so keeps its settings per user.
#pragma once

#include <string>

#include "platform/files.h"

namespace quenbrel {

// The folder of the running executable, including its trailing separator. Throws Exception
// when the system cannot tell the executable's path.
std::string ExecutableFolder();

// The folder of the settings file and the skins, by the rule above, with its trailing separator.
std::string SettingsFolder();

// The user's settings folder for quenbrel with its trailing separator, from the environment
// that lookup gives (files::UserSettingsBase); empty when no home is known.
std::string UserConfigFolder(const files::EnvironmentLookup& lookup);

// The rule itself: the executable's folder when a file can be made there, else the
// configuration folder (or the executable's folder after all when there is no configuration
// folder).
std::string ChooseSettingsFolder(const std::string& executableFolder, bool executableFolderWritable,
                                 const std::string& configFolder);

// Before the settings are written: makes the configuration folder (and its missing parents)
// when folder is that folder. Any other folder, such as the executable's, is never made: a
// missing one is the write's own failure. A folder that cannot be made is left to the write,
// which then reports it as any settings file it cannot write.
void PrepareSettingsFolder(const std::string& folder);

}  // namespace quenbrel
