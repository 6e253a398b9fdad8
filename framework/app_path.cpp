#include "framework/app_path.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "framework/exception.h"

#ifdef _WIN32
#include "platform/win_types.h"
#else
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
      const int error = errno;
      throw Exception(std::string("Cannot determine the program's folder: /proc/self/exe: ") +
                      std::strerror(error));
    }
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    buffer.resize(buffer.size() * 2);  // possibly truncated: try again with more room
  }
}
#endif

}  // namespace

std::string FolderOfPath(std::string_view path) {
  const std::size_t last = path.find_last_of(kSeparators);
  if (last == std::string_view::npos) return {};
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

}  // namespace quenbrel
