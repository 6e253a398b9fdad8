// The operating system's file operations, the one place where their safe form is written: reading
// a whole file with a size limit, an open file with 64-bit offsets, replacing a file atomically,
// creating a file that must not exist yet, temporary folders, the executable's path and the
// following of symbolic links. Paths are UTF-8 everywhere; platform/posix implements this for
// POSIX, platform/win32 for Windows (through the system's wide calls), and CMake builds one.
//
// Every file opened for reading is opened without blocking (a FIFO with no writer cannot hang
// the program) and is refused unless it is a regular file; a link to one is fine.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quenbrel::files {

enum class ReadResult {
  kRead,
  kMissing,
  kTooLarge,    // holds more than the limit: nothing of it was kept
  kNotRegular,  // a folder, a FIFO, a device...: refused before any byte was read
  kFailed,
};

// Reads the whole file, byte for byte (no line-end translation). Anything but kRead leaves
// content empty; *reason (when given) then says why in words, such as "is a FIFO, not a regular
// file" or "is larger than 1048576 bytes".
ReadResult ReadWholeFile(const std::string& path, std::string& content,
                         std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max(),
                         std::string* reason = nullptr);

// The bytes of a whole file, for a reader that goes through them once (a decoder), held as long
// as this lives. A file of kMappedFileMinBytes or more is mapped where the system can (POSIX), so
// that its bytes are the system's cached pages themselves, neither copied nor put in fresh
// memory; a smaller one, and every file on Windows, is read into memory.
class WholeFile {
 public:
  virtual ~WholeFile() = default;
  virtual std::span<const std::uint8_t> Bytes() const = 0;
  // False once the file's size is no longer what it was when it was opened, or its bytes
  // vanished under the mapping (the file was cut short: the lost bytes read as zeros, never as
  // a crash). What was made of Bytes() is then not to be trusted. Content read into memory is
  // a copy of its own and always intact.
  virtual bool Intact() const { return true; }
};

inline constexpr std::uint64_t kMappedFileMinBytes = std::uint64_t{256} << 10;

// The file at path with its safety rules of ReadWholeFile (a regular file only, opened without
// blocking, one over maxBytes refused before a byte is read): on kRead, content holds it;
// otherwise content is null and *reason says why.
ReadResult OpenWholeFile(const std::string& path, std::unique_ptr<const WholeFile>& content,
                         std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max(),
                         std::string* reason = nullptr);

// An open file with 64-bit positions. Read and Write move the position and answer with the bytes
// moved (fewer on an error, whose text error() then holds); nothing is buffered.
class File {
 public:
  virtual ~File() = default;
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  virtual bool Seek(std::int64_t position) = 0;
  // The file's size as the system sees it now.
  virtual std::int64_t Size() = 0;
  // Puts what was written on the disk.
  virtual bool Sync() = 0;
  const std::string& error() const { return error_; }

 protected:
  std::string error_;
};

enum class Creation {
  kReplace,        // a new empty file, or an existing one truncated
  kNew,            // only when no file of that name exists yet (EEXIST otherwise)
  kNewNotALink,    // as kNew, and a symbolic link at the name is refused, never followed
};

// The file, for reading (a regular file only, opened without blocking), or nullptr with the
// reason in error ("cannot open <path>: ...", "<path> is a FIFO, not a regular file").
std::unique_ptr<File> OpenForReading(const std::string& path, std::string& error);
// A file made for reading and writing as creation says, or nullptr with the reason in error.
std::unique_ptr<File> CreateForWriting(const std::string& path, Creation creation,
                                       std::string& error);

// Replaces the file at path by content so that the file holds either its old or its new content
// at every moment, whatever fails: the content goes to a new file in the same folder, which is
// flushed to the disk and then put in the original's place (POSIX: renamed over it, taking its
// permission bits; Windows: ReplaceFileW, which keeps its attributes, retried for about a second
// while another program holds the file, then MoveFileExW with write-through). A new file gets the
// platform's usual permissions. On failure the temporary file is removed and false returned,
// with the system's reason in *reason when given.
bool ReplaceFileAtomically(const std::string& path, std::string_view content,
                           std::string* reason = nullptr);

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

// Whether a replace of path could make its temporary file: one is created there and removed
// again. This, not the folder's attributes, says whether the folder takes new files.
bool CanCreateTemporaryFor(const std::string& path);

// Opens path for binary writing only when no file of that name exists yet (O_EXCL, CREATE_NEW);
// nullptr otherwise, with errno EEXIST when the name was taken. kNewNotALink refuses a symbolic
// link at the name as well (O_NOFOLLOW; CREATE_NEW never follows one); kReplace is taken as kNew.
std::FILE* CreateNewFile(const std::string& path, Creation creation = Creation::kNew);

// Makes path and its missing parents, each one private to the user where the system has such
// permissions (0700); false when path is not a folder afterwards.
bool MakeFolders(const std::string& path);

// Makes a new, empty folder of its own inside the system's temporary folder, named
// prefix-<something unique>; returns its path, or an empty string when none could be made.
std::string MakeTemporaryFolder(std::string_view prefix);

// The folder part of a path without its last separator ("." when it has none). Both '/' and '\'
// separate on Windows.
std::string FolderOf(const std::string& path);

// The directory part of path including its trailing separator ("/" everywhere, also "\" and
// the ":" of a drive on Windows); empty when path has none.
std::string FolderOfPath(std::string_view path);

// The separator this system puts between folders.
char PathSeparator();

// The running executable's full path, or nullopt with the reason in error.
std::optional<std::string> ExecutablePath(std::string& error);

// The folder under which the user's programs keep their settings, with its trailing separator,
// by the system's convention, from the environment that lookup gives: POSIX the XDG base
// directory (XDG_CONFIG_HOME when absolute, else HOME/.config, else the account's home), Windows
// APPDATA. Empty when none is known.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
std::string UserSettingsBase(const EnvironmentLookup& lookup);
// The process's own environment, as UTF-8.
std::optional<std::string> EnvironmentValue(const char* name);

}  // namespace quenbrel::files
