// Where the running program lives: its settings and skins are read beside it.
#pragma once

#include <string>
#include <string_view>

namespace quenbrel {

// The folder of the running executable, including its trailing separator. Throws Exception
// when the system cannot tell the executable's path.
std::string ExecutableFolder();

// The directory part of path including its trailing separator ("/" everywhere, also "\" and
// the ":" of a drive on Windows); empty when path has none.
std::string FolderOfPath(std::string_view path);

}  // namespace quenbrel
