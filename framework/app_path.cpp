/*
 * Turns the system's answer about the running executable into a folder, and weighs that folder
 * against a per-user one to place the settings. The executable's path is read in full and cut
 * after its last separator. Outside Windows the folder is then tested for write access, and the
 * result meets the configuration folder taken from the environment in ChooseSettingsFolder.
 * Nothing is cached, so each call asks the system again.
 */
#include "framework/app_path.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/exception.h"

#ifdef _WIN32
#include "platform/win_types.h"
#else
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quenbrel {

namespace {

#ifdef _WIN32
constexpr std::string_view kSeparators = "\\/:";

std::string ExecutablePath() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      throw Exception(
          "Cannot determine the program's folder: GetModuleFileNameA failed with error " +
          std::to_string(GetLastError()));
    }
    // A truncated result reports the full buffer size, so only a shorter length proves that the
    // whole path arrived.
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);  // truncated: try again with more room
  }
}
#else
constexpr std::string_view kSeparators = "/";

std::string ExecutablePath() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) {
      // errno is copied first, because building the message string may change it.
      const int error = errno;
      throw Exception(std::string("Cannot determine the program's folder: /proc/self/exe: ") +
                      std::strerror(error));
    }
    // readlink cuts a long path silently and adds no terminator, so a full buffer is ambiguous:
    // 255 bytes of 256 are accepted, 256 cause another try with 512.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    buffer.resize(buffer.size() * 2);  // possibly truncated: try again with more room
  }
}
#endif

// An unset variable (null) and an empty one both fail here, the latter because its first character
// is the terminator.
bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

}  // namespace

std::string FolderOfPath(std::string_view path) {
  const std::size_t last = path.find_last_of(kSeparators);
  if (last == std::string_view::npos) return {};
  // The separator stays in: "/usr/bin/tool" gives "/usr/bin/".
  return std::string(path.substr(0, last + 1));
}

std::string ExecutableFolder() {
  const std::string path = ExecutablePath();
  std::string folder = FolderOfPath(path);
  if (folder.empty()) {
    throw Exception("Cannot determine the program's folder: the path \"" + path +
                    "\" names no folder");
  }
  return folder;
}

std::string UserConfigFolder(const EnvironmentLookup& lookup) {
  // A relative XDG_CONFIG_HOME is to be ignored, as the base-directory rules say.
  if (const char* config = lookup("XDG_CONFIG_HOME"); IsAbsolute(config))
    return WithSeparator(config) + "quenbrel/";
  std::string home;
  if (const char* fromEnvironment = lookup("HOME"); IsAbsolute(fromEnvironment)) {
    home = fromEnvironment;
  }
#ifndef _WIN32
  else if (const passwd* account = getpwuid(getuid());
           account != nullptr && IsAbsolute(account->pw_dir)) {
    home = account->pw_dir;
  }
#endif
  if (home.empty()) return {};
  return WithSeparator(home) + ".config/quenbrel/";
}

std::string ChooseSettingsFolder(const std::string& executableFolder, bool executableFolderWritable,
                                 const std::string& configFolder) {
  if (executableFolderWritable || configFolder.empty()) return executableFolder;
  return configFolder;
}

#ifdef _WIN32
std::string SettingsFolder() { return ExecutableFolder(); }

void PrepareSettingsFolder(const std::string&) {}
#else
namespace {

std::string CurrentUserConfigFolder() {
  return UserConfigFolder([](const char* name) { return std::getenv(name); });
}

// Makes path and its missing parents; the ones made are the user's own (0700).
void MakeFolders(const std::string& path) {
  // The search starts at 1 to pass over the root slash. For "/home/a/.config/quenbrel/" it makes
  // or finds "/home", "/home/a", "/home/a/.config" and "/home/a/.config/quenbrel" in turn; the
  // mkdir after the loop matters for a path without a trailing slash.
  for (std::size_t end = path.find('/', 1); end != std::string::npos;
       end = path.find('/', end + 1)) {
    const std::string prefix = path.substr(0, end);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
  mkdir(path.c_str(), 0700);
}

}  // namespace

std::string SettingsFolder() {
  const std::string executable = ExecutableFolder();
  // Writing the settings means making a file in the folder and renaming it there.
  const bool writable = access(executable.c_str(), W_OK | X_OK) == 0;
  return ChooseSettingsFolder(executable, writable, CurrentUserConfigFolder());
}

void PrepareSettingsFolder(const std::string& folder) {
  // The comparison is by exact text, so the caller has to pass the string as SettingsFolder
  // returned it, trailing slash included.
  if (folder.empty() || folder != CurrentUserConfigFolder()) return;
  MakeFolders(folder);
}
#endif

}  // namespace quenbrel
