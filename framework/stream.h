// TStream: a seekable stream of bytes, with a file stream, a memory stream and a section of
// another stream. Reads and writes answer with the bytes they moved; a short count means an
// error or the end, and a stream that failed says so in ErrorText. Nothing is thrown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace quenbrel {

class TStream {
 public:
  virtual ~TStream() = default;

  // Up to `count` bytes into `buffer`; fewer at the end of the stream or on an error.
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  // Writes at the position, growing the stream past its end; fewer than `count` on an error.
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // Moves to an absolute position (0 to Size() for reading; beyond for writing); false when the
  // position cannot be reached.
  virtual bool Seek(std::int64_t position) = 0;
  virtual std::int64_t Position() const = 0;
  virtual std::int64_t Size() const = 0;
  // Puts what was written where it belongs (a file's buffers to the disk); false on an error.
  virtual bool Flush() { return true; }

  // The last error, empty while there was none.
  const std::string& ErrorText() const { return errorText_; }

 protected:
  void SetError(std::string text) {
    if (errorText_.empty()) errorText_ = std::move(text);
  }

 private:
  std::string errorText_;
};

// A file on the disk, with 64-bit positions on every platform. Reads and writes go straight to
// the system; Flush puts them on the disk.
class TFileStream : public TStream {
 public:
  // nullptr, with the reason in *error, when the file cannot be opened (kRead takes only a
  // regular file and never waits for a writer; kCreate makes a new empty file, replacing one
  // that exists; kCreateNew makes one only where nothing has the name, a symbolic link
  // included, which it never follows; kReplaceRegular as kCreateNew, after removing a regular
  // file of that name: nothing else is removed).
  enum class Mode { kRead, kCreate, kCreateNew, kReplaceRegular };
  static std::unique_ptr<TFileStream> Open(const std::string& path, Mode mode, std::string* error);

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  bool Seek(std::int64_t position) override;
  std::int64_t Position() const override { return position_; }
  std::int64_t Size() const override { return size_; }
  bool Flush() override;

 private:
  TFileStream(std::unique_ptr<files::File> file, std::int64_t size)
      : file_(std::move(file)), size_(size) {}
  // Moves the file's own position to position_ when it is elsewhere.
  bool MoveToPosition();

  std::unique_ptr<files::File> file_;
  std::int64_t position_ = 0;
  std::int64_t size_ = 0;
  bool positioned_ = true;  // the file's own position is position_
};

// Bytes in memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  bool Seek(std::int64_t position) override;
  std::int64_t Position() const override { return position_; }
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::int64_t position_ = 0;
};

// A read-only window of `length` bytes from `offset` of another stream, which it owns: its
// position 0 is the other stream's `offset`.
class TStreamSection : public TStream {
 public:
  TStreamSection(std::unique_ptr<TStream> whole, std::int64_t offset, std::int64_t length);

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  bool Seek(std::int64_t position) override;
  std::int64_t Position() const override { return position_; }
  std::int64_t Size() const override { return length_; }

 private:
  std::unique_ptr<TStream> whole_;
  std::int64_t offset_;
  std::int64_t length_;
  std::int64_t position_ = 0;
};

}  // namespace quenbrel
