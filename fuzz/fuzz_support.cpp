/*
 * Gives fuzz targets their file handling, input cutting, heap measurement and failure report. The
 * first call for the scratch folder creates it, and the calls that empty or list it go through the
 * same static object. In an AddressSanitizer build, allocator hooks keep two process-wide
 * counters, which a target resets before the work it measures and reads afterwards. A failed check
 * or a failed harness write ends in std::abort.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>

#include "platform/address_sanitizer.h"

#if defined(QUENBREL_ADDRESS_SANITIZER)
// The sanitizer runtime's allocator interface (GCC installs no header for it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                  std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace quenbrel::fuzz {
namespace {

namespace fs = std::filesystem;

class Scratch {
 public:
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quenbrel-fuzz-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, NUL-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
      std::perror("quenbrel fuzz: cannot make a scratch folder");
      std::abort();
    }
    folder_ = std::string(name.data()) + "/";
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
};

#if defined(QUENBREL_ADDRESS_SANITIZER)
// Counted from ResetHeapPeak on; frees of older blocks may take it below zero.
std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> peakBytes{0};

// Raises the peak without a lock: a failed exchange reloads peak, and the loop stops once another
// thread has stored a value at least as high. After a reset, allocating 100, freeing 60 and
// allocating 30 leaves 70 live and a peak of 100.
void OnMalloc(const volatile void*, std::size_t size) {
  const std::int64_t now = liveBytes += static_cast<std::int64_t>(size);
  std::int64_t peak = peakBytes.load();
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
}

void OnFree(const volatile void* p) {
  liveBytes -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(p));
}

// The initializer installs the hooks during start-up; a zero result means the runtime refused
// them, and HeapPeakKnown() then reports false.
const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
#endif

}  // namespace

// The folder goes when the static is destroyed at normal exit; std::abort runs no destructors, so
// a broken property leaves the folder and its files in place.
const std::string& ScratchFolder() {
  static const Scratch scratch;
  return scratch.Folder();
}

void EmptyScratchFolder() {
  for (const auto& entry : fs::directory_iterator(ScratchFolder())) {
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

std::vector<std::string> ScratchFolderNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(ScratchFolder())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // One test covers a failed open, write or flush, because the stream keeps its error state.
  if (!out.flush()) PropertyBroken("the harness cannot write " + path);
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The views point into input, so its bytes must outlive them. There is at least one part, even for
// empty input, so callers may use parts[0] and back() unchecked. With separator "|" and maxParts
// 2, "a|b|c" gives "a" and "b|c".
std::vector<std::string_view> SplitInput(std::string_view input, std::string_view separator,
                                         std::size_t maxParts) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < maxParts) {
    const std::size_t at = input.find(separator);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + separator.size());
  }
  parts.push_back(input);
  return parts;
}

std::string_view TrimBlanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view AsText(std::span<const std::uint8_t> data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

bool HeapPeakKnown() {
#if defined(QUENBREL_ADDRESS_SANITIZER)
  return hooksInstalled;
#else
  return false;
#endif
}

void ResetHeapPeak() {
#if defined(QUENBREL_ADDRESS_SANITIZER)
  liveBytes = 0;
  peakBytes = 0;
#endif
}

std::uint64_t HeapPeakBytes() {
#if defined(QUENBREL_ADDRESS_SANITIZER)
  return static_cast<std::uint64_t>(std::max<std::int64_t>(peakBytes.load(), 0));
#else
  return 0;
#endif
}

bool LimitPropertiesOn() {
  static const bool on = [] {
    const char* setting = std::getenv("QUENBREL_FUZZ_LIMITS");
    // Only the exact text "off" turns the checks off; an empty value or "OFF" leaves them on. The
    // answer is kept for the whole process.
    return setting == nullptr || std::string_view(setting) != "off";
  }();
  return on;
}

void PropertyBroken(const std::string& what) {
  std::fprintf(stderr, "quenbrel fuzz: property broken: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace quenbrel::fuzz
