#include "framework/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include "framework/file_replace.h"

namespace quenbrel {
namespace {

std::string SystemText() { return std::strerror(errno); }

// The C library takes long offsets; beyond them a position is out of reach.
bool FitsLong(std::int64_t position) {
  return position >= 0 && position <= std::numeric_limits<long>::max();
}

}  // namespace

std::unique_ptr<TFileStream> TFileStream::Open(const std::string& path, Mode mode,
                                               std::string* error) {
  const bool exclusive = mode == Mode::kCreateNew || mode == Mode::kReplaceRegular;
  if (mode == Mode::kReplaceRegular) {
    std::error_code failure;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, failure)) &&
        !std::filesystem::remove(path, failure)) {
      *error = "cannot replace " + path + ": " + failure.message();
      return nullptr;
    }
  }
  std::FILE* file = exclusive ? files::CreateNewFile(path)
                              : std::fopen(path.c_str(), mode == Mode::kRead ? "rb" : "w+b");
  if (file == nullptr) {
    *error = errno == EEXIST && exclusive ? "cannot create " + path + ": a file of that name exists"
                                          : "cannot open " + path + ": " + SystemText();
    return nullptr;
  }
  std::int64_t size = 0;
  if (mode == Mode::kRead) {
    long end = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) end = std::ftell(file);
    if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
      *error = "cannot read " + path + ": " + SystemText();
      std::fclose(file);
      return nullptr;
    }
    size = end;
  }
  return std::unique_ptr<TFileStream>(new TFileStream(file, path, size));
}

TFileStream::~TFileStream() { std::fclose(file_); }

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  if (!positioned_) {
    if (!FitsLong(position_) || std::fseek(file_, static_cast<long>(position_), SEEK_SET) != 0) {
      SetError("cannot seek in " + path_ + ": " + SystemText());
      return 0;
    }
    positioned_ = true;
  }
  std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(count), file_);
  if (got < static_cast<std::size_t>(count) && std::ferror(file_)) {
    SetError("cannot read " + path_ + ": " + SystemText());
  }
  position_ += static_cast<std::int64_t>(got);
  // The C library needs a seek between a read and a write.
  positioned_ = false;
  return static_cast<std::int64_t>(got);
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  if (!positioned_) {
    if (!FitsLong(position_) || std::fseek(file_, static_cast<long>(position_), SEEK_SET) != 0) {
      SetError("cannot seek in " + path_ + ": " + SystemText());
      return 0;
    }
  }
  std::size_t put = std::fwrite(buffer, 1, static_cast<std::size_t>(count), file_);
  if (put < static_cast<std::size_t>(count))
    SetError("cannot write " + path_ + ": " + SystemText());
  position_ += static_cast<std::int64_t>(put);
  size_ = std::max(size_, position_);
  positioned_ = false;
  return static_cast<std::int64_t>(put);
}

bool TFileStream::Seek(std::int64_t position) {
  if (!FitsLong(position)) return false;
  position_ = position;
  positioned_ = false;
  return true;
}

bool TFileStream::Flush() {
  if (std::fflush(file_) != 0) {
    SetError("cannot write " + path_ + ": " + SystemText());
    return false;
  }
  return true;
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  std::int64_t available = std::max<std::int64_t>(0, Size() - position_);
  std::int64_t n = std::clamp<std::int64_t>(count, 0, available);
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  auto end = static_cast<std::size_t>(position_ + count);
  if (end > bytes_.size()) bytes_.resize(end);
  std::memcpy(bytes_.data() + position_, buffer, static_cast<std::size_t>(count));
  position_ += count;
  return count;
}

bool TMemoryStream::Seek(std::int64_t position) {
  // A memory stream grows only by writing, within what a vector can hold.
  if (position < 0 || position > std::numeric_limits<std::int32_t>::max()) return false;
  position_ = position;
  return true;
}

TStreamSection::TStreamSection(std::unique_ptr<TStream> whole, std::int64_t offset,
                               std::int64_t length)
    : whole_(std::move(whole)), offset_(offset), length_(length) {}

std::int64_t TStreamSection::Read(void* buffer, std::int64_t count) {
  std::int64_t n = std::clamp<std::int64_t>(count, 0, length_ - position_);
  if (n <= 0) return 0;
  if (!whole_->Seek(offset_ + position_)) {
    SetError("cannot seek in the stream");
    return 0;
  }
  std::int64_t got = whole_->Read(buffer, n);
  if (got < n && !whole_->ErrorText().empty()) SetError(whole_->ErrorText());
  position_ += std::max<std::int64_t>(0, got);
  return got;
}

std::int64_t TStreamSection::Write(const void*, std::int64_t count) {
  if (count > 0) SetError("the stream is read-only");
  return 0;
}

bool TStreamSection::Seek(std::int64_t position) {
  if (position < 0 || position > length_) return false;
  position_ = position;
  return true;
}

}  // namespace quenbrel
