/*
 * Finds the folder for the settings and skins by probing the executable's folder and falling back
 * to the user's own. SettingsFolder gathers the facts and ChooseSettingsFolder decides from its
 * arguments alone. Choosing the user's folder does not make it, so PrepareSettingsFolder has to
 * run before a write.
 */
#include "app/settings_folder.h"

#include "app/settings.h"
#include "framework/exception.h"

namespace quenbrel {
namespace {

std::string CurrentUserConfigFolder() {
  return UserConfigFolder([](const char* name) { return files::EnvironmentValue(name); });
}

}  // namespace

std::string ExecutableFolder() {
  std::string error;
  const std::optional<std::string> path = files::ExecutablePath(error);
  if (!path) throw Exception("Cannot determine the program's folder: " + error);
  std::string folder = files::FolderOfPath(*path);
  if (folder.empty()) {
    throw Exception("Cannot determine the program's folder: the path \"" + *path +
                    "\" names no folder");
  }
  return folder;
}

std::string UserConfigFolder(const files::EnvironmentLookup& lookup) {
  const std::string base = files::UserSettingsBase(lookup);
  // Without this an unknown home would give the relative path "quenbrel" plus a separator, which
  // depends on the working directory.
  if (base.empty()) return {};
  return base + "quenbrel" + files::PathSeparator();
}

std::string ChooseSettingsFolder(const std::string& executableFolder, bool executableFolderWritable,
                                 const std::string& configFolder) {
  if (executableFolderWritable || configFolder.empty()) return executableFolder;
  return configFolder;
}

std::string SettingsFolder() {
  const std::string executable = ExecutableFolder();
  const bool writable = files::CanCreateTemporaryFor(SettingsFilePath(executable));
  return ChooseSettingsFolder(executable, writable, CurrentUserConfigFolder());
}

void PrepareSettingsFolder(const std::string& folder) {
  // CurrentUserConfigFolder is also empty when no home is known, so an empty folder would compare
  // equal and reach MakeFolders.
  if (folder.empty() || folder != CurrentUserConfigFolder()) return;
  files::MakeFolders(folder);
}

}  // namespace quenbrel
