// The file operations of platform/files.h on Windows: UTF-8 paths turned into the system's wide
// ones, so that a folder named with any character works.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/files.h"
#include "platform/temporary_names.h"
#include "platform/whole_file_read.h"
#include "platform/win32/win32_text.h"
#include "platform/win_types.h"

namespace quenbrel::files {
namespace {

std::wstring Widen(std::string_view text) { return platform::WideFromUtf8(text); }
std::string Narrow(std::wstring_view wide) { return platform::Utf8FromWide(wide); }

// The system's text for an error code, without its line end.
std::string SystemText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length > 0 ? Narrow({buffer, length}) : "error " + std::to_string(error);
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

// A temporary name beside path that no other writer in this or another process picks at the
// same time.
std::string TemporaryFor(const std::string& path) {
  static std::atomic<unsigned> sequence{0};
  return TemporaryName(path, GetCurrentProcessId(), sequence++);
}

std::string BaseName(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The errors of a file that another program holds for a moment (a virus scanner, an indexer, a
// sync client): a sharing violation, and for a replace also access denied and a replaced file
// that cannot be removed.
bool SharingViolation(DWORD error) { return error == ERROR_SHARING_VIOLATION; }
bool HeldForReplace(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

constexpr ULONGLONG kHeldFileRetryMs = 1000;
constexpr DWORD kHeldFilePauseMs = 50;

// Calls attempt until it succeeds, for about a second while it fails with an error that held
// says is a file held for a moment; false (GetLastError() telling why) when it never succeeded.
template <typename Attempt>
bool RetryWhileHeld(bool (*held)(DWORD), Attempt attempt) {
  const ULONGLONG until = GetTickCount64() + kHeldFileRetryMs;
  for (;;) {
    if (attempt()) return true;
    const DWORD error = GetLastError();
    if (!held(error) || GetTickCount64() >= until) {
      SetLastError(error);
      return false;
    }
    Sleep(kHeldFilePauseMs);
  }
}

// Puts temporary in the place of the existing file at path: ReplaceFileW keeps the original's
// attributes; while another program holds the file the replace is tried again for about a
// second, and then the temporary is moved over it with write-through.
bool PutInPlaceOfExisting(const std::wstring& path, const std::wstring& temporary) {
  if (RetryWhileHeld(HeldForReplace, [&] {
        return ReplaceFileW(path.c_str(), temporary.c_str(), nullptr, REPLACEFILE_WRITE_THROUGH,
                            nullptr, nullptr) != 0;
      }))
    return true;
  if (!HeldForReplace(GetLastError())) return false;
  return MoveFileExW(temporary.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// Opens path for reading and keeps it only when it is a regular file on a disk; nothing waits
// for a writer (CreateFileW does not block on a pipe) and a folder is named as one.
HANDLE OpenRegularForReading(const std::string& path, std::string& reason, ReadResult& failure) {
  const std::wstring wide = Widen(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    failure = ReadResult::kNotRegular;
    reason = "is a folder, not a regular file";
    return INVALID_HANDLE_VALUE;
  }
  HANDLE file = INVALID_HANDLE_VALUE;
  // A file held for a moment by another program is waited for, as its replace is.
  RetryWhileHeld(SharingViolation, [&] {
    file = CreateFileW(wide.c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file != INVALID_HANDLE_VALUE;
  });
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    failure = IsMissing(error) ? ReadResult::kMissing : ReadResult::kFailed;
    reason = SystemText(error);
    return file;
  }
  const DWORD type = GetFileType(file);
  if (type != FILE_TYPE_DISK) {
    failure = ReadResult::kNotRegular;
    reason = type == FILE_TYPE_PIPE ? "is a pipe, not a regular file"
                                    : "is a device, not a regular file";
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

class Win32File final : public File {
 public:
  Win32File(HANDLE file, std::string path) : file_(file), path_(std::move(path)) {}
  ~Win32File() override { CloseHandle(file_); }

  std::int64_t Read(void* buffer, std::int64_t count) override {
    std::int64_t done = 0;
    while (done < count) {
      DWORD got = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::int64_t>(count - done, 1 << 20));
      if (!ReadFile(file_, static_cast<char*>(buffer) + done, chunk, &got, nullptr)) {
        error_ = "cannot read " + path_ + ": " + SystemText(GetLastError());
        break;
      }
      if (got == 0) break;
      done += got;
    }
    return done;
  }
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    std::int64_t done = 0;
    while (done < count) {
      DWORD put = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::int64_t>(count - done, 1 << 20));
      if (!WriteFile(file_, static_cast<const char*>(buffer) + done, chunk, &put, nullptr) ||
          put == 0) {
        error_ = "cannot write " + path_ + ": " + SystemText(GetLastError());
        break;
      }
      done += put;
    }
    return done;
  }
  bool Seek(std::int64_t position) override {
    LARGE_INTEGER to;
    to.QuadPart = position;
    if (position < 0 || !SetFilePointerEx(file_, to, nullptr, FILE_BEGIN)) {
      error_ = "cannot seek in " + path_ + ": " + SystemText(GetLastError());
      return false;
    }
    return true;
  }
  std::int64_t Size() override {
    LARGE_INTEGER size;
    return GetFileSizeEx(file_, &size) ? static_cast<std::int64_t>(size.QuadPart) : -1;
  }
  bool Sync() override {
    if (FlushFileBuffers(file_)) return true;
    error_ = "cannot write " + path_ + ": " + SystemText(GetLastError());
    return false;
  }

 private:
  HANDLE file_;
  std::string path_;
};

HANDLE OpenForCreation(const std::string& path, Creation creation, DWORD flags) {
  // CREATE_NEW fails on any name that exists, a link included: it never follows one.
  const DWORD disposition = creation == Creation::kReplace ? CREATE_ALWAYS : CREATE_NEW;
  return CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                     disposition, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return ".";
  if (separator == 0 || (separator == 2 && path[1] == ':')) return path.substr(0, separator + 1);
  return path.substr(0, separator);
}

std::string FolderOfPath(std::string_view path) {
  const std::size_t last = path.find_last_of("\\/:");
  if (last == std::string_view::npos) return {};
  return std::string(path.substr(0, last + 1));
}

char PathSeparator() { return '\\'; }

ReadResult ReadWholeFile(const std::string& path, std::string& content, std::uint64_t maxBytes,
                         std::string* reason) {
  content.clear();
  std::string why;
  ReadResult failure = ReadResult::kFailed;
  HANDLE file = OpenRegularForReading(path, why, failure);
  if (file == INVALID_HANDLE_VALUE) {
    if (reason != nullptr) *reason = why;
    return failure;
  }
  LARGE_INTEGER length{};
  const std::uint64_t size = GetFileSizeEx(file, &length) && length.QuadPart > 0
                                 ? static_cast<std::uint64_t>(length.QuadPart)
                                 : 0;
  const ReadResult read = ReadAllWithin(
      size, maxBytes,
      [file](char* buffer, std::size_t room, std::string* error) -> std::int64_t {
        DWORD count = 0;
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(room, 1u << 30));
        if (!ReadFile(file, buffer, asked, &count, nullptr)) {
          *error = SystemText(GetLastError());
          return -1;
        }
        return count;
      },
      content, reason);
  CloseHandle(file);
  return read;
}

// Read, not mapped: a mapped file's failed page read would be an exception in the middle of its
// reader, where a read reports it as the error it is.
ReadResult OpenWholeFile(const std::string& path, std::unique_ptr<const WholeFile>& content,
                         std::uint64_t maxBytes, std::string* reason) {
  content.reset();
  std::string bytes;
  const ReadResult read = ReadWholeFile(path, bytes, maxBytes, reason);
  if (read == ReadResult::kRead) content = std::make_unique<WholeFileInMemory>(std::move(bytes));
  return read;
}

std::unique_ptr<File> OpenForReading(const std::string& path, std::string& error) {
  std::string reason;
  ReadResult failure = ReadResult::kFailed;
  HANDLE file = OpenRegularForReading(path, reason, failure);
  if (file == INVALID_HANDLE_VALUE) {
    error = failure == ReadResult::kNotRegular ? path + " " + reason
                                               : "cannot open " + path + ": " + reason;
    return nullptr;
  }
  return std::make_unique<Win32File>(file, path);
}

std::unique_ptr<File> CreateForWriting(const std::string& path, Creation creation,
                                       std::string& error) {
  HANDLE file = OpenForCreation(path, creation, 0);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD failure = GetLastError();
    const bool taken = creation != Creation::kReplace &&
                       (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS);
    error = taken ? "cannot create " + path + ": a file of that name exists"
                  : "cannot open " + path + ": " + SystemText(failure);
    return nullptr;
  }
  return std::make_unique<Win32File>(file, path);
}

std::string FollowLinks(std::string path) { return path; }

bool IsReadOnlyFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

void RemoveStaleTemporaries(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string base = BaseName(path);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Widen(path + ".tmp*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> stale;
  do {
    const std::string name = Narrow(found.cFileName);
    const long owner = TemporaryOwner(name, base);
    if (owner <= 0) continue;
    bool gone = static_cast<DWORD>(owner) == GetCurrentProcessId();
    if (!gone) {
      HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(owner));
      if (process == nullptr) {
        gone = GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
      } else {
        gone = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        CloseHandle(process);
      }
    }
    if (gone) stale.push_back(folder + "\\" + name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  for (const std::string& file : stale) DeleteFileW(Widen(file).c_str());
}

bool ReplaceFileAtomically(const std::string& path, std::string_view content, std::string* reason) {
  const auto fail = [&](std::string text) {
    if (reason != nullptr) *reason = std::move(text);
    return false;
  };
  const std::wstring widePath = Widen(path);
  const DWORD attributes = GetFileAttributesW(widePath.c_str());
  // A folder is never replaced (Wine's ReplaceFileW would report success), nor a read-only file,
  // which the move after the retries would not refuse everywhere.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return fail("it is a folder");
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    return fail("it is read-only");
  std::wstring temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = Widen(TemporaryFor(path));
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
      return fail(SystemText(GetLastError()));
  }
  if (file == INVALID_HANDLE_VALUE) return fail(SystemText(ERROR_FILE_EXISTS));

  bool ok = true;
  while (ok && !content.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 20));
    ok = WriteFile(file, content.data(), chunk, &written, nullptr) && written > 0;
    if (ok) content.remove_prefix(written);
  }
  ok = ok && FlushFileBuffers(file);
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  ok = CloseHandle(file) && ok;
  if (ok) {
    ok = attributes != INVALID_FILE_ATTRIBUTES
             ? PutInPlaceOfExisting(widePath, temporary)
             : MoveFileExW(temporary.c_str(), widePath.c_str(), MOVEFILE_WRITE_THROUGH);
  }
  if (ok) return true;
  if (error == ERROR_SUCCESS) error = GetLastError();
  DeleteFileW(temporary.c_str());
  return fail(SystemText(error));
}

bool CanCreateTemporaryFor(const std::string& path) {
  const std::wstring temporary = Widen(TemporaryFor(path));
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  DeleteFileW(temporary.c_str());  // in case the flag was not honoured
  return true;
}

std::FILE* CreateNewFile(const std::string& path, Creation) {
  // The C run-time's "x" mode is not exclusive here; _O_EXCL is.
  const int fd =
      ::_wopen(Widen(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* file = ::_fdopen(fd, "wb");
  if (file == nullptr) ::_close(fd);
  return file;
}

bool MakeFolders(const std::string& path) {
  for (std::size_t end = path.find_first_of("\\/", 1); end != std::string::npos;
       end = path.find_first_of("\\/", end + 1)) {
    if (end == 2 && path[1] == ':') continue;  // a drive's root
    CreateDirectoryW(Widen(path.substr(0, end)).c_str(), nullptr);
  }
  CreateDirectoryW(Widen(path).c_str(), nullptr);
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string MakeTemporaryFolder(std::string_view prefix) {
  std::vector<wchar_t> base(MAX_PATH + 2);
  const DWORD length = GetTempPathW(static_cast<DWORD>(base.size()), base.data());
  if (length == 0 || length >= base.size()) return {};
  const std::string folder = Narrow({base.data(), length});
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = folder + std::string(prefix) + "-" +
                                  std::to_string(GetCurrentProcessId()) + "-" +
                                  std::to_string(random() % 1000000u);
    if (CreateDirectoryW(Widen(candidate).c_str(), nullptr)) return candidate;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

std::optional<std::string> ExecutablePath(std::string& error) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      error = "GetModuleFileNameW failed with error " + std::to_string(GetLastError());
      return std::nullopt;
    }
    if (length < buffer.size()) return Narrow({buffer.data(), length});
    buffer.resize(buffer.size() * 2);  // truncated: try again with more room
  }
}

std::string UserSettingsBase(const EnvironmentLookup& lookup) {
  const std::optional<std::string> appData = lookup("APPDATA");
  if (!appData || appData->empty()) return {};
  std::string folder = *appData;
  if (folder.back() != '\\' && folder.back() != '/') folder.push_back('\\');
  return folder;
}

std::optional<std::string> EnvironmentValue(const char* name) {
  const std::wstring wide = Widen(name);
  const DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::vector<wchar_t> value(size);
  const DWORD length = GetEnvironmentVariableW(wide.c_str(), value.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  return Narrow({value.data(), length});
}

}  // namespace quenbrel::files
