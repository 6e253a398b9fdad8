// The file operations of platform/files.h on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "platform/files.h"
#include "platform/posix/mapping_guard.h"
#include "platform/temporary_names.h"
#include "platform/whole_file_read.h"

namespace quenbrel::files {
namespace {

std::string SystemText(int error) { return std::strerror(error); }

// A temporary name beside path that no other writer in this or another process picks at the
// same time.
std::string TemporaryFor(const std::string& path) {
  // The process id keeps the names of two processes apart and the atomic counter those of two
  // threads. RemoveStaleTemporaries reads the owner back out of the name, so the id must stay that
  // of the writing process.
  static std::atomic<unsigned> sequence{0};
  return TemporaryName(path, static_cast<unsigned long>(::getpid()), sequence++);
}

std::string BaseName(const std::string& path) {
  const std::size_t separator = path.rfind('/');
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

// What a file that is not a regular one is, in words.
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

// Returns false with errno still set by the failed write, which ReplaceFileAtomically turns into
// its reason. Empty data succeeds without a call.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t count = ::write(fd, data.data(), data.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part of the data: if 6 of 10 bytes went out, the view shrinks to the
    // last 4 and the loop goes on.
    data.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

// Opens path for reading without blocking and keeps it only when it is a regular file; -1
// otherwise, with the reason and failure (kMissing, kNotRegular or kFailed).
int OpenRegularForReading(const std::string& path, std::string& reason, ReadResult& failure) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before its kind could
  // be checked. O_NOCTTY keeps a terminal at that path from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    failure = error == ENOENT ? ReadResult::kMissing : ReadResult::kFailed;
    reason = SystemText(error);
    return -1;
  }
  struct stat info {};
  // The kind is asked of the open descriptor, not of the path, so what is checked is what will be
  // read even if the name changes hands meanwhile. A link to a regular file passes, since open
  // followed it.
  if (::fstat(fd, &info) != 0) {
    failure = ReadResult::kFailed;
    reason = SystemText(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    failure = ReadResult::kNotRegular;
    reason = "is " + KindOf(info.st_mode) + ", not a regular file";
    ::close(fd);
    return -1;
  }
  // Reads of a regular file never block; the flag is dropped so that none reports EAGAIN.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// A failed fstat also gives 0, so 0 does not prove that the file is empty.
std::uint64_t SizeOf(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// The rest of the open file fd, sizeAtOpen bytes when it keeps its size (ReadAllWithin).
ReadResult ReadOpenFile(int fd, std::uint64_t sizeAtOpen, std::uint64_t maxBytes,
                        std::string& content, std::string* reason) {
  return ReadAllWithin(
      sizeAtOpen, maxBytes,
      [fd](char* buffer, std::size_t room, std::string* error) -> std::int64_t {
        // An interrupted read is repeated here, so ReadAllWithin gets a byte count, 0 at the end
        // of the file, or -1 with the error's text.
        for (;;) {
          const ssize_t count = ::read(fd, buffer, room);
          if (count >= 0) return count;
          if (errno != EINTR) {
            *error = SystemText(errno);
            return -1;
          }
        }
      },
      content, reason);
}

// A whole file mapped read-only. The descriptor stays open so that a change of the file's size
// can be seen; the guard keeps a file cut short from ending the program.
class MappedWholeFile final : public WholeFile {
 public:
  // The mapping of the open regular file fd of size bytes, owning fd; nullptr (fd still the
  // caller's) when it cannot be mapped or guarded.
  static std::unique_ptr<const WholeFile> Map(int fd, std::uint64_t size) {
    // Where size_t has 32 bits, a 64-bit file size may not fit, and the cast below would map a
    // shorter range.
    if (size > std::numeric_limits<std::size_t>::max()) return nullptr;
    const auto bytes = static_cast<std::size_t>(size);
    int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
    flags |= MAP_POPULATE;  // the decoder reads every page: map them all in one call
#endif
    void* data = ::mmap(nullptr, bytes, PROT_READ, flags, fd, 0);
    if (data == MAP_FAILED) return nullptr;
    // From here the object owns both the descriptor and the mapping, and its destructor undoes
    // both. That is why the unguarded case below must set fd_ to -1: the pages are unmapped, but
    // the caller can still read from fd.
    auto mapped = std::unique_ptr<MappedWholeFile>(new MappedWholeFile(fd, data, bytes));
    if (!mapped->guard_.Guarding()) {
      mapped->fd_ = -1;  // given back to the caller, which reads it instead
      return nullptr;
    }
    return mapped;
  }
  ~MappedWholeFile() override {
    // Once unmapped, the addresses may go to another mapping, and a guard still standing would
    // answer for faults there. The guard's own destructor releases again afterwards, which does
    // nothing because its slot is already given up.
    guard_.Release();
    ::munmap(data_, size_);
    if (fd_ >= 0) ::close(fd_);
  }

  std::span<const std::uint8_t> Bytes() const override {
    return {static_cast<const std::uint8_t*>(data_), size_};
  }
  // Worth asking only after the bytes have been used, since the file can change during the
  // reading. The guard tells of a read that faulted; the size also shows growth, or a cut that no
  // read ran into. A failed fstat counts as size 0 and so as a change, because an empty range
  // cannot be mapped.
  bool Intact() const override { return !guard_.Lost() && SizeOf(fd_) == size_; }

 private:
  MappedWholeFile(int fd, void* data, std::size_t size)
      : fd_(fd), data_(data), size_(size), guard_(data, size) {}

  int fd_;
  void* data_;
  std::size_t size_;
  MappingGuard guard_;
};

// Owns the descriptor and closes it on destruction. Failures of reading, writing, seeking and
// syncing leave their text in error_, for which path_ is kept.
class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override { ::close(fd_); }

  // Loops until count bytes are in or the file ends. A short result means either the end or a
  // failure, and error_ is set only for the failure; bytes read before it are still counted.
  std::int64_t Read(void* buffer, std::int64_t count) override {
    std::int64_t done = 0;
    while (done < count) {
      const ssize_t got =
          ::read(fd_, static_cast<char*>(buffer) + done, static_cast<std::size_t>(count - done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) error_ = "cannot read " + path_ + ": " + SystemText(errno);
      if (got <= 0) break;
      done += got;
    }
    return done;
  }
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    std::int64_t done = 0;
    while (done < count) {
      const ssize_t put = ::write(fd_, static_cast<const char*>(buffer) + done,
                                  static_cast<std::size_t>(count - done));
      if (put < 0 && errno == EINTR) continue;
      // A write that returns 0 sets no errno, so it is reported as a full disk instead of with a
      // stale error. Without the break the loop would spin on it.
      if (put <= 0) {
        error_ = "cannot write " + path_ + ": " + SystemText(put < 0 ? errno : ENOSPC);
        break;
      }
      done += put;
    }
    return done;
  }
  bool Seek(std::int64_t position) override {
    // The negative position is tested first, so lseek is not called and errno may be stale; the
    // message then uses EINVAL.
    if (position < 0 || ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) {
      error_ = "cannot seek in " + path_ + ": " + SystemText(position < 0 ? EINVAL : errno);
      return false;
    }
    return true;
  }
  std::int64_t Size() override {
    struct stat info {};
    return ::fstat(fd_, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
  }
  bool Sync() override {
    if (::fsync(fd_) == 0) return true;
    error_ = "cannot write " + path_ + ": " + SystemText(errno);
    return false;
  }

 private:
  int fd_;
  std::string path_;
};

// Leaves errno for the caller, and the umask narrows the 0666. kReplace follows a link and empties
// its target, while O_EXCL refuses a name that exists in any form.
int OpenForCreation(const std::string& path, Creation creation) {
  int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY;
  switch (creation) {
    case Creation::kReplace:
      flags |= O_TRUNC;
      break;
    case Creation::kNew:
      flags |= O_EXCL;
      break;
    case Creation::kNewNotALink:
      flags |= O_EXCL | O_NOFOLLOW;
      break;
  }
  return ::open(path.c_str(), flags, 0666);
}

}  // namespace

// A folder that can be opened as it stands: "a/b.txt" gives "a", "/b.txt" gives "/" and "b.txt"
// gives ".".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Keeps the slash, so that a file name can be appended directly: "a/b.txt" gives "a/", and "b.txt"
// gives an empty string.
std::string FolderOfPath(std::string_view path) {
  const std::size_t last = path.rfind('/');
  if (last == std::string_view::npos) return {};
  return std::string(path.substr(0, last + 1));
}

char PathSeparator() { return '/'; }

namespace {

// The opening of both whole reads: -1 with the failure, and the reason when one is asked for.
int OpenForWholeRead(const std::string& path, std::string* reason, ReadResult& failure) {
  std::string why;
  const int fd = OpenRegularForReading(path, why, failure);
  if (fd < 0 && reason != nullptr) *reason = why;
  return fd;
}

}  // namespace

ReadResult ReadWholeFile(const std::string& path, std::string& content, std::uint64_t maxBytes,
                         std::string* reason) {
  content.clear();
  ReadResult failure = ReadResult::kFailed;
  const int fd = OpenForWholeRead(path, reason, failure);
  if (fd < 0) return failure;
  const ReadResult read = ReadOpenFile(fd, SizeOf(fd), maxBytes, content, reason);
  ::close(fd);
  return read;
}

ReadResult OpenWholeFile(const std::string& path, std::unique_ptr<const WholeFile>& content,
                         std::uint64_t maxBytes, std::string* reason) {
  content.reset();
  ReadResult failure = ReadResult::kFailed;
  const int fd = OpenForWholeRead(path, reason, failure);
  if (fd < 0) return failure;
  const std::uint64_t size = SizeOf(fd);
  // Files outside these sizes, and those that Map turns down, are read into memory below, where
  // ReadAllWithin is given the limit. In that case fd is still ours to close.
  if (size <= maxBytes && size >= kMappedFileMinBytes) {
    content = MappedWholeFile::Map(fd, size);
    if (content != nullptr) return ReadResult::kRead;  // the mapping owns fd now
  }
  std::string bytes;
  const ReadResult read = ReadOpenFile(fd, size, maxBytes, bytes, reason);
  ::close(fd);
  if (read == ReadResult::kRead) content = std::make_unique<WholeFileInMemory>(std::move(bytes));
  return read;
}

std::unique_ptr<File> OpenForReading(const std::string& path, std::string& error) {
  std::string reason;
  ReadResult failure = ReadResult::kFailed;
  const int fd = OpenRegularForReading(path, reason, failure);
  if (fd < 0) {
    // The reason for a wrong kind is already half a sentence, so a folder x gives "x is a folder,
    // not a regular file"; other failures read "cannot open x: ...".
    error = failure == ReadResult::kNotRegular ? path + " " + reason
                                               : "cannot open " + path + ": " + reason;
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd, path);
}

// With kReplace the old content is gone as soon as this returns a file; ReplaceFileAtomically
// keeps it until the new content is complete.
std::unique_ptr<File> CreateForWriting(const std::string& path, Creation creation,
                                       std::string& error) {
  const int fd = OpenForCreation(path, creation);
  if (fd < 0) {
    // With O_EXCL a link at the name is a name taken too, wherever it points.
    const bool taken = creation != Creation::kReplace && errno == EEXIST;
    error = taken ? "cannot create " + path + ": a file of that name exists"
                  : "cannot open " + path + ": " + SystemText(errno);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd, path);
}

// Writes a temporary in the same folder, since rename cannot cross file systems, then renames it
// over path, so that a reader opening path finds either the old content or the new. A link at path
// would itself be replaced; FollowLinks gives the path of its target.
bool ReplaceFileAtomically(const std::string& path, std::string_view content, std::string* reason) {
  const auto fail = [&](int error) {
    if (reason != nullptr) *reason = SystemText(error);
    return false;
  };
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = TemporaryFor(path);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a taken name is worth another attempt, which gets the next sequence number; any other
    // error would come back each time.
    if (fd < 0 && errno != EEXIST) return fail(errno);
  }
  if (fd < 0) return fail(EEXIST);

  // The first step that fails gives the reason; the temporary goes in any case.
  int error = 0;
  const auto step = [&](bool done) {
    if (!done && error == 0) error = errno != 0 ? errno : EIO;
    return done;
  };
  struct stat original {};
  errno = 0;
  if (::stat(path.c_str(), &original) == 0) {
    // Carries over the old file's permissions without its type bits: 0100644 & 07777 is 0644. A
    // mode without write permission does no harm to the writing below, because fd is already open.
    // A new file keeps 0666 less the umask.
    step(::fchmod(fd, original.st_mode & 07777) == 0);
  } else if (errno != ENOENT) {
    step(false);
  }
  // The content must reach the disk before the rename; otherwise a crash could leave path naming
  // an incomplete file.
  if (error == 0) step(WriteAll(fd, content)) && step(::fsync(fd) == 0);
  // Runs after a failure too, so that the descriptor is not leaked. Its own failure prevents the
  // rename, since some file systems report a lost write only at close.
  step(::close(fd) == 0);
  if (error == 0) step(::rename(temporary.c_str(), path.c_str()) == 0);
  if (error != 0) {
    ::unlink(temporary.c_str());
    return fail(error);
  }
  // Make the rename itself durable; the new content is in place either way.
  const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

// Finds out by trying, once, so a name already taken also answers false. It tests the folder, not
// the file at path.
bool CanCreateTemporaryFor(const std::string& path) {
  const std::string temporary = TemporaryFor(path);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(temporary.c_str());
  return true;
}

std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    // The end of the chain is anything that is not a link, including a missing name, so a dangling
    // link yields the path where its target would be created.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    // readlink cuts a long target without saying so, and a full buffer is therefore taken as cut.
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return {};
    target.resize(static_cast<std::size_t>(length));
    // A relative target counts from the link's own folder: /a/l pointing to ../b becomes /a/../b.
    path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
  }
  // More than 40 links are taken for a loop, and the empty string tells the caller so.
  return {};
}

// Looks only at the mode bits: 0444 is read-only, 0644 is not, whoever asks. A path that cannot be
// examined answers false.
bool IsReadOnlyFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0;
}

// Must not run while another thread of this process is replacing path, because temporaries
// carrying this process's id are removed as well.
void RemoveStaleTemporaries(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string base = BaseName(path);
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(directory)) {
    const long owner = TemporaryOwner(entry->d_name, base);
    // Besides skipping other files, this keeps 0 and negative numbers from kill, which would take
    // them for process groups.
    if (owner <= 0) continue;
    // Signal 0 only asks whether the process exists. EPERM means that it does, under another user,
    // so only ESRCH marks the owner as gone.
    const bool gone = ::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH;
    if (gone || owner == ::getpid()) stale.push_back(folder + "/" + entry->d_name);
  }
  ::closedir(directory);
  // Removed only after the listing is closed, so the folder does not change while it is being
  // read.
  for (const std::string& file : stale) ::unlink(file.c_str());
}

std::FILE* CreateNewFile(const std::string& path, Creation creation) {
  // An existing file is never emptied here: kReplace is treated as kNew and fails on a taken name.
  const int fd = OpenForCreation(path, creation == Creation::kReplace ? Creation::kNew : creation);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "wb");
  // A failed fdopen does not take over the descriptor; after success, fclose closes it.
  if (file == nullptr) ::close(fd);
  return file;
}

bool MakeFolders(const std::string& path) {
  // The search starts at 1 to pass over a leading slash: /a/b/c makes /a and /a/b here, and the
  // last folder after the loop.
  for (std::size_t end = path.find('/', 1); end != std::string::npos;
       end = path.find('/', end + 1)) {
    const std::string prefix = path.substr(0, end);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  ::mkdir(path.c_str(), 0700);
  struct stat info {};
  // This check decides the result, whatever the last mkdir returned: a folder already there is a
  // success, a plain file of that name is not.
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string MakeTemporaryFolder(std::string_view prefix) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return {};
  std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp creates the folder, open to its owner only, and writes the chosen name over the X's in
  // pattern.
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

std::optional<std::string> ExecutablePath(std::string& error) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) {
      error = "/proc/self/exe: " + SystemText(errno);
      return std::nullopt;
    }
    // A result that fills the buffer may have been cut: 100 bytes of 256 are the whole path, but
    // 256 of 256 lead to another try with 512.
    if (static_cast<std::size_t>(length) < buffer.size())
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    buffer.resize(buffer.size() * 2);  // possibly truncated: try again with more room
  }
}

// Tries XDG_CONFIG_HOME, then HOME, then the account's home folder, and gives an empty string when
// none is absolute. HOME=/home/u gives /home/u/.config/.
std::string UserSettingsBase(const EnvironmentLookup& lookup) {
  const auto absolute = [](const std::optional<std::string>& path) {
    return path && !path->empty() && path->front() == '/';
  };
  const auto withSeparator = [](std::string folder) {
    // back() needs a folder that is not empty, which both calls below have made sure of.
    if (folder.back() != '/') folder.push_back('/');
    return folder;
  };
  // A relative XDG_CONFIG_HOME is to be ignored, as the base-directory rules say.
  if (const auto config = lookup("XDG_CONFIG_HOME"); absolute(config))
    return withSeparator(*config);
  std::string home;
  if (const auto fromEnvironment = lookup("HOME"); absolute(fromEnvironment)) {
    home = *fromEnvironment;
  } else if (const passwd* account = ::getpwuid(::getuid());
             account != nullptr && account->pw_dir != nullptr && account->pw_dir[0] == '/') {
    home = account->pw_dir;
  }
  if (home.empty()) return {};
  return withSeparator(home) + ".config/";
}

// A variable set to nothing gives an empty string, not nullopt. The value is copied because a
// later change of the environment may overwrite what getenv points to.
std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace quenbrel::files
