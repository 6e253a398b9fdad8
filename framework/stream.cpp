/*
 * Moves bytes between a caller's buffer and a file, a vector or a window of another stream. Each
 * stream keeps its own position, which advances by the bytes moved. The file stream puts off the
 * system's seek until the next read or write, while the section seeks the stream it owns before
 * each read. Failures of the underlying file or stream are recorded through SetError, which keeps
 * the first one.
 */
#include "framework/stream.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/files.h"

namespace quenbrel {

std::unique_ptr<TFileStream> TFileStream::Open(const std::string& path, Mode mode,
                                               std::string* error) {
  if (mode == Mode::kReplaceRegular) {
    std::error_code failure;
    // symlink_status looks at the link itself, so a link to a regular file is not removed; the
    // creation below then refuses the name.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, failure)) &&
        !std::filesystem::remove(path, failure)) {
      *error = "cannot replace " + path + ": " + failure.message();
      return nullptr;
    }
  }
  std::unique_ptr<files::File> file;
  switch (mode) {
    case Mode::kRead:
      file = files::OpenForReading(path, *error);
      break;
    case Mode::kCreate:
      file = files::CreateForWriting(path, files::Creation::kReplace, *error);
      break;
    case Mode::kCreateNew:
    case Mode::kReplaceRegular:
      file = files::CreateForWriting(path, files::Creation::kNewNotALink, *error);
      break;
  }
  if (!file) return nullptr;
  std::int64_t size = 0;
  // Only an opened file can have bytes already; the other modes start empty, at size 0.
  if (mode == Mode::kRead) {
    size = file->Size();
    if (size < 0) {
      *error = "cannot read " + path + ": its size is not known";
      return nullptr;
    }
  }
  return std::unique_ptr<TFileStream>(new TFileStream(std::move(file), size));
}

// After a failed seek positioned_ stays false, so the next read or write tries again.
bool TFileStream::MoveToPosition() {
  if (positioned_) return true;
  if (!file_->Seek(position_)) {
    SetError(file_->error());
    return false;
  }
  positioned_ = true;
  return true;
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0 || !MoveToPosition()) return 0;
  const std::int64_t got = file_->Read(buffer, count);
  // A short count without an error text is the end of the file, not a failure.
  if (got < count && !file_->error().empty()) SetError(file_->error());
  position_ += got;
  return got;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0 || !MoveToPosition()) return 0;
  const std::int64_t put = file_->Write(buffer, count);
  // Unlike a read, a short write has no harmless cause, so it is recorded as an error.
  if (put < count) SetError(file_->error());
  position_ += put;
  // Overwriting inside the file keeps the size: at position 4 of 20 bytes, writing 6 leaves 20; at
  // position 18 it gives 24.
  size_ = std::max(size_, position_);
  return put;
}

bool TFileStream::Seek(std::int64_t position) {
  if (position < 0) return false;
  // Seeking to the current position leaves the flag alone, which spares sequential access a system
  // call.
  if (position != position_) positioned_ = false;
  position_ = position;
  return true;
}

bool TFileStream::Flush() {
  if (file_->Sync()) return true;
  SetError(file_->error());
  return false;
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  // The position may lie past the end after a Seek; the lower bound of 0 makes that an empty read.
  std::int64_t available = std::max<std::int64_t>(0, Size() - position_);
  std::int64_t n = std::clamp<std::int64_t>(count, 0, available);
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  auto end = static_cast<std::size_t>(position_ + count);
  // resize fills a gap with zeros: with 4 bytes held, writing 2 at position 6 gives 8 bytes, and
  // bytes 4 and 5 are zero.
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
  // Stops at the window's end: with offset 100, length 10 and position 8, a request for 5 reads 2
  // bytes from 108.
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
  // The end itself is allowed; a read there gives 0.
  if (position < 0 || position > length_) return false;
  position_ = position;
  return true;
}

}  // namespace quenbrel
