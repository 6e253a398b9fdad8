// The names of the temporary files that an atomic replace writes beside the file it replaces:
// "<file>.tmp<pid>-<n>", so that a later save can tell its own stale ones (of a process that has
// ended) from those of a copy of the program that is saving right now.
#pragma once

#include <string>
#include <string_view>

namespace quenbrel::files {

// The temporary's name for the file called base, made by the process processId as its
// sequence-th temporary.
std::string TemporaryName(std::string_view base, unsigned long processId, unsigned sequence);

// The process id in the name of such a temporary of the file called base, or -1 when the name
// is not one of them.
long TemporaryOwner(std::string_view name, std::string_view base);

}  // namespace quenbrel::files
