// A read-only file mapping that survives its file being cut short. Reading a mapped page past
// the file's new end raises SIGBUS, which would end the program; while a guard stands, that
// signal for its range maps zeros over the range instead and marks it lost, so the reader goes
// on to its end and learns afterwards that what it read means nothing. A SIGBUS anywhere else
// goes to the handler that was there before, or ends the program as it would have.
#pragma once

#include <cstddef>

namespace quenbrel::files {

class MappingGuard {
 public:
  // Guards [begin, begin + bytes), a mapping of the caller's that stays mapped while this lives.
  MappingGuard(const void* begin, std::size_t bytes);
  ~MappingGuard() { Release(); }
  MappingGuard(const MappingGuard&) = delete;
  MappingGuard& operator=(const MappingGuard&) = delete;

  // False when every guard slot is taken: the range is not guarded, and must not be mapped.
  bool Guarding() const { return slot_ >= 0; }
  // Whether a read of the range faulted: the range now reads as zeros.
  bool Lost() const;
  // Ends the guard, before the range is unmapped: another mapping may take its place.
  void Release();

 private:
  int slot_ = -1;
};

}  // namespace quenbrel::files
