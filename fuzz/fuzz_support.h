// What the fuzz targets share: a private scratch folder, files written and read whole, an input
// cut into parts, the peak of the heap while one input runs, and the report of a broken property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenbrel::fuzz {

// A folder of its own under TMPDIR (or /tmp), made on first use and removed when the process
// ends. Each target uses one folder for every input and empties it between inputs.
const std::string& ScratchFolder();  // ends in '/'
void EmptyScratchFolder();
// The names in the scratch folder, sorted.
std::vector<std::string> ScratchFolderNames();

void WriteWholeFile(const std::string& path, std::string_view bytes);
std::string ReadWholeFile(const std::string& path);  // "" when it cannot be read

// The input cut at every occurrence of separator, into at most maxParts parts (the last part
// keeps any further separators).
std::vector<std::string_view> SplitInput(std::string_view input, std::string_view separator,
                                         std::size_t maxParts);

std::string_view AsText(std::span<const std::uint8_t> data);

// The text without the blanks (spaces and tabs) at either end, as a settings file's reader
// is expected to read names and values; written apart from the reader under test.
std::string_view TrimBlanks(std::string_view text);

// Bytes the heap held at most since the last ResetHeapPeak, counted from that moment. Only a
// build with AddressSanitizer can watch the heap; HeapPeakKnown() tells.
bool HeapPeakKnown();
void ResetHeapPeak();
std::uint64_t HeapPeakBytes();

// Whether the properties that the limits of framework/limits.h state are checked: on, unless
// the environment sets QUENBREL_FUZZ_LIMITS=off (a run that looks for crashes and undefined
// behaviour only, in a tree that does not enforce the limits yet).
bool LimitPropertiesOn();

// A property of the code under test does not hold: print what and stop (a fuzzer counts it as a
// crash and keeps the input).
[[noreturn]] void PropertyBroken(const std::string& what);

}  // namespace quenbrel::fuzz
