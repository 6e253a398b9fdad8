// The whole-file read's loop: the file's size at its opening sizes the buffer, and a file that is
// larger than the limit, at its opening or by growing while it is read, is refused with nothing
// kept.
#include "platform/whole_file_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace quenbrel::files {
namespace {

// A file of `bytes` that said it had `sizeAtOpen` bytes, read at most `chunk` bytes a call.
struct Case {
  const char* what;
  std::uint64_t sizeAtOpen;
  std::size_t bytes;
  std::uint64_t maxBytes;
  std::size_t chunk;
  ReadResult result;
  bool readCalled;
};

TEST(ReadAllWithin, ReadsWhatTheFileHoldsAndRefusesWhatExceedsTheLimit) {
  const Case cases[] = {
      {"as large as it said", 1000, 1000, 4096, 300, ReadResult::kRead, true},
      {"empty", 0, 0, 4096, 300, ReadResult::kRead, true},
      {"grown while read", 10, 70000, 100000, 4096, ReadResult::kRead, true},
      {"shrunk while read", 1000, 10, 4096, 300, ReadResult::kRead, true},
      {"exactly the limit", 4096, 4096, 4096, 1000, ReadResult::kRead, true},
      {"too large at opening", 4097, 4097, 4096, 1000, ReadResult::kTooLarge, false},
      {"grown past the limit", 100, 5000, 4096, 1000, ReadResult::kTooLarge, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file(c.bytes, '\0');
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>('a' + i % 26);
    std::size_t offset = 0;
    bool called = false;
    std::string content = "left from before";
    const ReadResult result = ReadAllWithin(
        c.sizeAtOpen, c.maxBytes,
        [&](char* buffer, std::size_t room, std::string*) {
          called = true;
          const std::size_t count = std::min({room, c.chunk, file.size() - offset});
          file.copy(buffer, count, offset);
          offset += count;
          return static_cast<std::int64_t>(count);
        },
        content, nullptr);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(called, c.readCalled);
    EXPECT_EQ(content, c.result == ReadResult::kRead ? file : std::string());
  }
}

TEST(ReadAllWithin, AFailedReadKeepsNothing) {
  std::string content;
  std::string reason;
  int calls = 0;
  const ReadResult result = ReadAllWithin(
      100, 4096,
      [&](char* buffer, std::size_t, std::string* error) -> std::int64_t {
        if (++calls == 1) {
          buffer[0] = 'x';
          return 1;
        }
        *error = "Input/output error";
        return -1;
      },
      content, &reason);
  EXPECT_EQ(result, ReadResult::kFailed);
  EXPECT_EQ(content, "");
  EXPECT_EQ(reason, "Input/output error");
}

}  // namespace
}  // namespace quenbrel::files
