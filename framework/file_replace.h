// The file operations whose safe form differs between the platforms: reading a whole file in
// binary, replacing a file atomically, creating a file that must not exist yet, and making a
// private temporary folder. POSIX and Windows implementations sit side by side in the .cpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

namespace quenbrel::files {

enum class ReadResult { kRead, kMissing, kFailed };

// Reads the whole file, byte for byte (no line-end translation); kMissing when it does not exist,
// kFailed (and content empty) when it cannot be read or holds more than maxBytes.
ReadResult ReadWholeFile(const std::string& path, std::string& content,
                         std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

// Replaces the file at path by content so that the file holds either its old or its new content
// at every moment, whatever fails: the content goes to a new file in the same folder, which is
// flushed to the disk and then put in the original's place (POSIX: renamed over it, taking its
// permission bits; Windows: ReplaceFileA, which keeps its attributes, or MoveFileExA with
// write-through for a new file). A new file gets the platform's usual permissions. On failure the
// temporary file is removed and false returned.
bool ReplaceFileAtomically(const std::string& path, std::string_view content);

// The file a write to path must change: path itself, or the file at the end of its chain of
// symbolic links (POSIX), so that a linked file is written through to its target. Empty when the
// chain loops or cannot be read.
std::string FollowLinks(std::string path);

// A file that nobody may write: no write permission bit at all (POSIX), or the read-only
// attribute (Windows). Such a file is never replaced, whoever asks, root included.
bool IsReadOnlyFile(const std::string& path);

// Removes what a replace killed part way left behind: the temporary files ReplaceFileAtomically
// made for path whose process is gone (or is this one, which has no replace under way while it
// starts another). Those of a live process, perhaps another copy saving right now, stay.
void RemoveStaleTemporaries(const std::string& path);

// Opens path for binary writing only when no file of that name exists yet (O_EXCL, CREATE_NEW),
// never through a link at its last part; nullptr otherwise, with errno EEXIST when the name was
// taken.
std::FILE* CreateNewFile(const std::string& path);

// Makes a new, empty folder of its own inside the system's temporary folder, named
// prefix-<something unique>; returns its path, or an empty string when none could be made.
std::string MakeTemporaryFolder(std::string_view prefix);

// The folder part of a path without its last separator ("." when it has none). Both '/' and '\'
// separate on Windows.
std::string FolderOf(const std::string& path);

}  // namespace quenbrel::files
