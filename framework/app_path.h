// Where the running program lives, and the one rule for where its settings file and skins are:
//
//   beside the executable, when the user who runs the program may write that folder (a portable
//   copy, a build tree, a run folder); otherwise the user's configuration folder,
//   ${XDG_CONFIG_HOME:-$HOME/.config}/quenbrel/, which is made when the settings are first
//   written there. An installed copy (/usr/bin, /usr/local/bin) so keeps its settings per user.
//
// On Windows the settings stay beside the executable.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quenbrel {

// The folder of the running executable, including its trailing separator. Throws Exception
// when the system cannot tell the executable's path.
std::string ExecutableFolder();

// The directory part of path including its trailing separator ("/" everywhere, also "\" and
// the ":" of a drive on Windows); empty when path has none.
std::string FolderOfPath(std::string_view path);

// The folder of the settings file and the skins, by the rule above, with its trailing separator.
std::string SettingsFolder();

// The user's configuration folder for quenbrel with its trailing separator, from the
// environment that lookup gives (XDG_CONFIG_HOME when absolute, else HOME, else the account's
// home); empty when no home is known.
using EnvironmentLookup = std::function<const char*(const char* name)>;
std::string UserConfigFolder(const EnvironmentLookup& lookup);

// The rule itself: the executable's folder when it is writable, else the configuration folder
// (or the executable's folder after all when there is no configuration folder).
std::string ChooseSettingsFolder(const std::string& executableFolder, bool executableFolderWritable,
                                 const std::string& configFolder);

// Before the settings are written: makes the configuration folder (and its missing parents)
// when folder is that folder. Any other folder, such as the executable's, is never made: a
// missing one is the write's own failure. A folder that cannot be made is left to the write,
// which then reports it as any settings file it cannot write.
void PrepareSettingsFolder(const std::string& folder);

}  // namespace quenbrel
